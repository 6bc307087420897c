// Linking and unlinking children: the list's first and last links, siblings
// and parents, whichever node moves where.
#include "nodes/node_links.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/nodes/tree_inspection.h"

namespace sorvanta {
namespace {

using test_support::ChildrenOf;
using test_support::LinksConsistent;

// Linking touches no table, name or attribute, so bare linking parts do.
class NodeLinks : public ::testing::Test {
protected:
    // All links start null. The nodes are fixture members, so a test can reset them by plain
    // assignment and nothing has to be freed.
    XmlNodeBase parent{};
    XmlNodeBase other{};
    XmlNodeBase a{}, b{}, c{}, x{};

    // Each child goes in with a null `after`, so the list ends up in the order given.
    void Fill(XmlNodeBase& node, std::vector<XmlNodeBase*> children)
    {
        for (XmlNodeBase* child : children) {
            InsertChild(node, child, nullptr);
        }
    }
    std::vector<const XmlNodeBase*> Children(const XmlNodeBase& node) const { return ChildrenOf(node); }
};

TEST_F(NodeLinks, FirstChildOfAnEmptyNodeIsFirstAndLast)
{
    InsertChild(parent, &a, nullptr);
    EXPECT_EQ(parent.firstChild, &a);
    EXPECT_EQ(parent.lastChild, &a);
    EXPECT_EQ(a.parent, &parent);
    EXPECT_EQ(a.nextSibling, nullptr);
    EXPECT_EQ(FirstChild(parent), &a);
    EXPECT_EQ(NextSibling(a), nullptr);
}

TEST_F(NodeLinks, NullAfterAppendsAtTheTail)
{
    Fill(parent, {&a, &b, &c});
    EXPECT_EQ(Children(parent), (std::vector<const XmlNodeBase*>{&a, &b, &c}));
    EXPECT_EQ(parent.lastChild, &c);
    EXPECT_TRUE(LinksConsistent(parent));
}

// A fresh list a, b, c for each case, with x placed after its head, middle, tail or a node that is
// not in the list.
TEST_F(NodeLinks, InsertsRightAfterTheGivenChild)
{
    struct Case {
        XmlNodeBase* after;
        std::vector<const XmlNodeBase*> expected;
    };
    const Case cases[] = {
        {&a, {&a, &x, &b, &c}},
        {&b, {&a, &b, &x, &c}},
        {&c, {&a, &b, &c, &x}},
        {&other, {&a, &b, &c, &x}}, // not a child here: the tail
    };
    for (const Case& t : cases) {
        // All nodes are reset together because their links point at one another: x still names its
        // parent from the previous case, and a stale link would carry over into the next one.
        parent = a = b = c = x = XmlNodeBase{};
        Fill(parent, {&a, &b, &c});
        InsertChild(parent, &x, t.after);
        EXPECT_EQ(Children(parent), t.expected);
        // The tail must become x when it goes in after c, yet stay c when x goes in after a or b.
        EXPECT_EQ(parent.lastChild, t.expected.back());
        EXPECT_TRUE(LinksConsistent(parent));
    }
}

TEST_F(NodeLinks, InsertingAChildOfAnotherParentMovesIt)
{
    // Taking a, b or c out of `other` needs a different repair each time: a changes the first
    // link, b only its neighbour's sibling link, c the last link.
    for (XmlNodeBase* moved : {&a, &b, &c}) {
        parent = other = a = b = c = x = XmlNodeBase{};
        Fill(other, {&a, &b, &c});
        Fill(parent, {&x});
        InsertChild(parent, moved, &x);

        EXPECT_EQ(Children(parent), (std::vector<const XmlNodeBase*>{&x, moved}));
        EXPECT_EQ(Children(other).size(), 2u);
        EXPECT_TRUE(LinksConsistent(parent));
        EXPECT_TRUE(LinksConsistent(other));
    }

    // Moving an only child away must clear both ends of the list it leaves.
    parent = other = a = XmlNodeBase{};
    Fill(other, {&a});
    InsertChild(parent, &a, nullptr);
    EXPECT_EQ(other.firstChild, nullptr);
    EXPECT_EQ(other.lastChild, nullptr);
}

TEST_F(NodeLinks, ReinsertingWithinTheSameParentMovesIt)
{
    Fill(parent, {&a, &b, &c});
    // The head moves behind the tail of its own list, so b has to become first and a has to stop
    // pointing at b, or the list would loop.
    InsertChild(parent, &a, &c);
    EXPECT_EQ(Children(parent), (std::vector<const XmlNodeBase*>{&b, &c, &a}));
    InsertChild(parent, &a, &a); // after itself: no longer listed, so the tail
    EXPECT_EQ(Children(parent), (std::vector<const XmlNodeBase*>{&b, &c, &a}));
    EXPECT_TRUE(LinksConsistent(parent));
}

// The chain is parent, a, b. Putting a or parent below b would close a cycle, and the grandparent
// case shows that checking only b's direct parent is not enough.
TEST_F(NodeLinks, InsertingNullSelfOrAnAncestorChangesNothing)
{
    Fill(parent, {&a});
    Fill(a, {&b});
    InsertChild(b, nullptr, nullptr);
    InsertChild(b, &b, nullptr);
    InsertChild(b, &a, nullptr);
    InsertChild(b, &parent, nullptr);
    EXPECT_EQ(b.firstChild, nullptr);
    EXPECT_EQ(Children(parent), (std::vector<const XmlNodeBase*>{&a}));
    EXPECT_EQ(Children(a), (std::vector<const XmlNodeBase*>{&b}));
    // Still null, so the refused call did not hang the top node below b.
    EXPECT_EQ(parent.parent, nullptr);
    EXPECT_TRUE(LinksConsistent(parent));
}

TEST_F(NodeLinks, RemoveFixesTheNeighboursAndUnlinksTheChild)
{
    struct Case {
        XmlNodeBase* removed;
        std::vector<const XmlNodeBase*> remaining;
    };
    const Case cases[] = {
        {&a, {&b, &c}},
        {&b, {&a, &c}},
        {&c, {&a, &b}},
    };
    for (const Case& t : cases) {
        parent = a = b = c = XmlNodeBase{};
        Fill(parent, {&a, &b, &c});
        RemoveChild(parent, t.removed);
        EXPECT_EQ(Children(parent), t.remaining);
        // Both ends are checked in every case: removing a makes b first, removing c makes b last,
        // and removing b leaves a and c in place.
        EXPECT_EQ(parent.firstChild, t.remaining.front());
        EXPECT_EQ(parent.lastChild, t.remaining.back());
        // The removed node must drop its own links too, otherwise it would still lead into the
        // list it left.
        EXPECT_EQ(t.removed->parent, nullptr);
        EXPECT_EQ(t.removed->nextSibling, nullptr);
        EXPECT_TRUE(LinksConsistent(parent));
    }
}

TEST_F(NodeLinks, RemovingTheOnlyChildEmptiesTheList)
{
    Fill(parent, {&a});
    RemoveChild(parent, &a);
    EXPECT_EQ(parent.firstChild, nullptr);
    EXPECT_EQ(parent.lastChild, nullptr);
    EXPECT_EQ(a.parent, nullptr);
}

// Three kinds of non-child: c belongs to another parent, x has no parent, and the last is null.
TEST_F(NodeLinks, RemovingANonChildOrNullChangesNothing)
{
    Fill(parent, {&a, &b});
    Fill(other, {&c});
    RemoveChild(parent, &c);
    RemoveChild(parent, &x);
    RemoveChild(parent, nullptr);
    EXPECT_EQ(Children(parent), (std::vector<const XmlNodeBase*>{&a, &b}));
    // Asking the wrong parent must not detach c from the one that does list it.
    EXPECT_EQ(c.parent, &other);
    EXPECT_TRUE(LinksConsistent(parent));
    EXPECT_TRUE(LinksConsistent(other));
}

} // namespace
} // namespace sorvanta
