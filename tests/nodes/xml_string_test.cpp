// The tree's strings: the buffer-sharing conventions that the host relies on.
#include "nodes/xml_string.h"

#include <gtest/gtest.h>

#include <cstring>

#include "nodes/scoped_xml_string.h"
#include "tests/nodes/heap_accounting.h"
#include "tests/nodes/tree_inspection.h"

namespace sorvanta {
namespace {

using test_support::HeapAccounting;
using test_support::Text;
using test_support::UseCountOf;

// Lets a test pretend there are up to 255 users without creating them. The string must have a
// buffer, and the true count has to be put back before the last holder goes, or the buffer is not
// released as it should be.
void SetUseCount(XmlString& string, std::uint8_t useCount)
{
    reinterpret_cast<std::uint8_t*>(string.chars)[-1] = useCount;
}

// Returns a string with a buffer of its own and a count of 0; ownership passes to the caller.
ScopedXmlString Make(const char* text)
{
    ScopedXmlString string;
    EXPECT_TRUE(AssignText(string.get(), text, std::strlen(text)));
    return string;
}

TEST(XmlString, NullPointerReadsAsEmpty)
{
    const XmlString empty{};
    // Callers can use the text without checking for null, although the string has no buffer.
    EXPECT_STREQ(TextOf(empty), "");
    EXPECT_EQ(LengthOf(empty), 0u);
}

TEST(XmlString, OwnBufferHoldsUseCountCharactersAndNul)
{
    ScopedXmlString string = Make("Delay");
    const XmlString& raw = string.get();
    EXPECT_EQ(raw.length, 5u);
    // The capacity counts characters only; the use count byte in front and the terminating NUL
    // come on top of it.
    EXPECT_EQ(raw.capacity, 5u);
    EXPECT_EQ(UseCountOf(raw), 0);
    EXPECT_EQ(raw.chars[5], '\0');
    EXPECT_EQ(string.view(), "Delay");
}

struct SharingCase {
    std::uint8_t sourceUseCount;
    bool shares;
};

class XmlStringSharing : public ::testing::TestWithParam<SharingCase> {};

TEST_P(XmlStringSharing, SharesBelowTheLimitAndCopiesFromIt)
{
    const SharingCase c = GetParam();
    ScopedXmlString source = Make("DryOut");
    // Sets a pretended number of users, so the limit can be tested without 254 real strings.
    SetUseCount(source.get(), c.sourceUseCount);
    ScopedXmlString target = Make("old");

    ASSERT_TRUE(AssignString(target.get(), source.get()));

    EXPECT_EQ(target.view(), "DryOut");
    if (c.shares) {
        EXPECT_EQ(target.get().chars, source.get().chars);
        EXPECT_EQ(target.get().capacity, source.get().capacity);
        EXPECT_EQ(UseCountOf(source.get()), c.sourceUseCount + 1);
        // Only one real share was added. Restoring the count and clearing the target without a
        // release undoes it, so the target's destructor does not touch the buffer again.
        SetUseCount(source.get(), c.sourceUseCount); // target's share, handed back
        target.get() = XmlString{};
    } else {
        EXPECT_NE(target.get().chars, source.get().chars);
        EXPECT_EQ(UseCountOf(source.get()), c.sourceUseCount);
        EXPECT_EQ(UseCountOf(target.get()), 0);
    }
    // The source is now the only real holder. With a count such as 253 its destructor would merely
    // decrement it and the buffer would leak.
    SetUseCount(source.get(), 0);
}

// 253 is the last count that can be raised, to 254. From 254 one more user would give 255, the
// mark for an unshareable buffer, so the text is copied instead.
INSTANTIATE_TEST_SUITE_P(UseCounts, XmlStringSharing,
                         ::testing::Values(SharingCase{0, true}, SharingCase{1, true}, SharingCase{253, true},
                                           SharingCase{254, false}, SharingCase{255, false}));

TEST(XmlString, EmptySourceGivesAnEmptyBufferOfTheTargetsOwn)
{
    // The source is empty in two ways, without any buffer and with one of length 0, and both must
    // give the same result.
    for (const bool nullSource : {true, false}) {
        ScopedXmlString source;
        if (!nullSource) {
            ASSERT_TRUE(AssignText(source.get(), "", 0));
        }
        ScopedXmlString target = Make("old");
        ASSERT_TRUE(AssignString(target.get(), source.get()));
        EXPECT_EQ(target.view(), "");
        // Even a null source leaves the target with a real buffer, so assigning an empty text is
        // not the same as releasing the string.
        ASSERT_NE(target.get().chars, nullptr);
        EXPECT_NE(target.get().chars, source.get().chars);
        EXPECT_EQ(UseCountOf(target.get()), 0);
    }
}

TEST(XmlString, CopyReleasesTheTargetsOldBuffer)
{
    HeapAccounting heap;
    ScopedXmlString source = Make("new");
    ScopedXmlString sharedOld = Make("old");
    ScopedXmlString target;
    ASSERT_TRUE(AssignString(target.get(), sharedOld.get()));
    ASSERT_EQ(UseCountOf(sharedOld.get()), 1);

    ASSERT_TRUE(AssignString(target.get(), source.get()));
    EXPECT_EQ(UseCountOf(sharedOld.get()), 0) << "a shared old buffer loses one user";

    ScopedXmlString ownOld = Make("own");
    // The new text is shared, not copied, so the one free counted here is that of the old buffer.
    const long before = heap.Frees();
    ASSERT_TRUE(AssignString(ownOld.get(), source.get()));
    EXPECT_EQ(heap.Frees(), before + 1) << "an unshared old buffer is freed";
}

TEST(XmlString, CopyOntoAHolderOfTheSameBufferKeepsTheCount)
{
    ScopedXmlString source = Make("ExVol");
    ScopedXmlString target;
    ASSERT_TRUE(AssignString(target.get(), source.get()));
    // The target already holds this buffer. Adding a share without giving one back would leave the
    // count at 2 and the buffer would never be freed.
    ASSERT_TRUE(AssignString(target.get(), source.get()));
    EXPECT_EQ(UseCountOf(source.get()), 1);
    // With source and target the same object the count stays 1, for the two strings that hold the
    // buffer.
    ASSERT_TRUE(AssignString(source.get(), source.get()));
    EXPECT_EQ(UseCountOf(source.get()), 1);
}

TEST(XmlString, TextFromInsideTheTargetsOwnBuffer)
{
    ScopedXmlString string = Make("FacFading");
    // The new text, six characters from offset 3, lies in the buffer being replaced. It must be
    // copied before that buffer is released or overwritten.
    ASSERT_TRUE(AssignText(string.get(), string.get().chars + 3, 6));
    EXPECT_EQ(string.view(), "Fading");
}

// The remaining count is only checked for cases that do not free, since a freed buffer has none to
// read.
struct ReleaseCase {
    std::uint8_t useCount;
    bool frees;
    std::uint8_t remaining;
};

class XmlStringRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(XmlStringRelease, FreesAtZeroOrUnshareableElseDecrements)
{
    const ReleaseCase c = GetParam();
    HeapAccounting heap;
    ScopedXmlString keeper = Make("Value");
    // A plain copy of the pointer and sizes that adds no user: both strings now name the same
    // buffer, and the count is set by hand.
    XmlString released = keeper.get();
    SetUseCount(released, c.useCount);

    ReleaseString(released);

    EXPECT_EQ(released.chars, nullptr);
    EXPECT_EQ(released.length, 0u);
    EXPECT_EQ(released.capacity, 0u);
    EXPECT_EQ(heap.Frees(), c.frees ? 1 : 0);
    if (c.frees) {
        // The buffer is gone, so the keeper has to forget it, or its destructor would free it a
        // second time.
        keeper.get() = XmlString{};
    } else {
        EXPECT_EQ(UseCountOf(keeper.get()), c.remaining);
        // Makes the keeper the sole owner again, so that its destructor frees the buffer.
        SetUseCount(keeper.get(), 0);
    }
}

// 255 frees at once because an unshareable buffer has exactly one owner; 254 is still an ordinary
// count and drops to 253.
INSTANTIATE_TEST_SUITE_P(UseCounts, XmlStringRelease,
                         ::testing::Values(ReleaseCase{0, true, 0}, ReleaseCase{255, true, 0},
                                           ReleaseCase{1, false, 0}, ReleaseCase{254, false, 253}));

TEST(XmlString, WritableAccessUnsharesAndFreezes)
{
    ScopedXmlString own = Make("0A");
    char* const ownChars = own.get().chars;
    ASSERT_TRUE(MakeUnshareable(own.get()));
    EXPECT_EQ(own.get().chars, ownChars) << "an unshared buffer stays";
    EXPECT_EQ(UseCountOf(own.get()), kUnshareable);
    // A second call on a frozen buffer succeeds and keeps it, so repeated writable access does not
    // copy each time.
    ASSERT_TRUE(MakeUnshareable(own.get()));
    EXPECT_EQ(own.get().chars, ownChars);

    ScopedXmlString copy;
    ASSERT_TRUE(AssignString(copy.get(), own.get()));
    EXPECT_NE(copy.get().chars, own.get().chars) << "a frozen buffer is never shared";

    ScopedXmlString holder;
    // The copy of the frozen text is an ordinary buffer and can be shared, which sets up the
    // shared case.
    ASSERT_TRUE(AssignString(holder.get(), copy.get()));
    ASSERT_EQ(holder.get().chars, copy.get().chars);
    ASSERT_TRUE(MakeUnshareable(holder.get()));
    EXPECT_NE(holder.get().chars, copy.get().chars) << "a shared buffer gets a private copy";
    EXPECT_EQ(holder.view(), "0A");
    EXPECT_EQ(UseCountOf(holder.get()), kUnshareable);
    // The holder moved to its own buffer and gave back its share, so the count falls from 1 to 0.
    EXPECT_EQ(UseCountOf(copy.get()), 0);

    ScopedXmlString empty;
    // Without a buffer there is nothing to freeze: the call succeeds and the string stays null.
    ASSERT_TRUE(MakeUnshareable(empty.get()));
    EXPECT_EQ(empty.get().chars, nullptr);
}

TEST(XmlString, OutOfMemoryLeavesTheTargetAsItWas)
{
    HeapAccounting heap;
    ScopedXmlString frozen = Make("frozen");
    ASSERT_TRUE(MakeUnshareable(frozen.get()));
    ScopedXmlString shared = Make("shared");
    ScopedXmlString holder;
    ASSERT_TRUE(AssignString(holder.get(), shared.get()));
    ScopedXmlString target = Make("target");
    const XmlString before = target.get();

    // Refusal is armed anew before each call, so that every one of them meets a failed allocation.
    // The source here is frozen because an ordinary one would be shared without allocating
    // anything.
    heap.RefuseAllocation(0);
    EXPECT_FALSE(AssignString(target.get(), frozen.get()));
    heap.RefuseAllocation(0);
    EXPECT_FALSE(AssignText(target.get(), "x", 1));
    heap.RefuseAllocation(0);
    EXPECT_EQ(AssignFreshBuffer(target.get(), 4), nullptr);
    // Comparing bytes shows that pointer, length and capacity are all untouched, so the new buffer
    // has to be obtained before the old one is given up.
    EXPECT_EQ(std::memcmp(&target.get(), &before, sizeof before), 0);
    EXPECT_EQ(target.view(), "target");

    heap.RefuseAllocation(0);
    EXPECT_FALSE(MakeUnshareable(holder.get()));
    // Unsharing needs a private copy. When that fails, the holder keeps its share and the count
    // still shows two users.
    EXPECT_EQ(holder.get().chars, shared.get().chars);
    EXPECT_EQ(UseCountOf(shared.get()), 1);
}

} // namespace
} // namespace sorvanta
