// The walk over a type list: which tokens it yields, in what order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/type_list.h"

namespace sorvanta {
namespace {

// Walks lists with a TypeListCursor and compares the tokens it yields, then checks which ValueType
// TypeOfToken gives for a token. TokensOf calls Next until it returns false and copies each view
// into a string, so the results stand on their own once the cursor is gone.
std::vector<std::string> TokensOf(const char* list)
{
    std::vector<std::string> tokens;
    TypeListCursor cursor(list);
    std::string_view token;
    while (cursor.Next(token)) tokens.emplace_back(token);
    return tokens;
}

TEST(TypeList, OnlyTheSpaceSeparatesTokens)
{
    using Tokens = std::vector<std::string>;
    // A space ends a token, so a leading or doubled space yields an empty one, but nothing follows
    // a closing space: three spaces between words give two empty tokens, and a list of two spaces
    // gives two, not three.
    const struct {
        const char* list;
        Tokens tokens;
    } cases[] = {
        {"", {}},
        {"DWORD", {"DWORD"}},
        {"DWORD ", {"DWORD"}},
        {" DWORD", {"", "DWORD"}},
        {"DWORD  DWORD", {"DWORD", "", "DWORD"}},
        {"DWORD   INT", {"DWORD", "", "", "INT"}},
        {"DWORD\tINT", {"DWORD\tINT"}},
        {"  ", {"", ""}},
        {"DWORD DWORD DWORD DWORD", {"DWORD", "DWORD", "DWORD", "DWORD"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TokensOf(c.list), c.tokens) << '"' << c.list << '"';
    // A null list yields no tokens, just as an empty one does.
    EXPECT_EQ(TokensOf(nullptr), Tokens{});
}

TEST(TypeList, TokensNameTypesWithoutRegardToCase)
{
    // The whole token has to match: one letter more or less, or a tab left on the end, gives None.
    const struct {
        const char* token;
        ValueType type;
    } cases[] = {
        {"UINT", ValueType::Unsigned32}, {"dword", ValueType::Unsigned32}, {"Dword", ValueType::Unsigned32},
        {"INT", ValueType::Signed32},    {"fLoAt", ValueType::Float32},    {"DOUBLE", ValueType::Float64},
        {"string", ValueType::String},   {"Lss", ValueType::Block},        {"", ValueType::None},
        {"WORD", ValueType::None},       {"DWORDS", ValueType::None},      {"DWOR", ValueType::None},
        {"DWORD\t", ValueType::None},
    };
    for (const auto& c : cases) EXPECT_EQ(TypeOfToken(c.token), c.type) << '"' << c.token << '"';
}

TEST(TypeList, ALongListIsWalkedWholeAndLeftAsItWas)
{
    // Far past the 1023 characters that a fixed work buffer would hold.
    std::string list;
    // 700 tokens of six characters each, space included, and the last three letters make 4203
    // characters. Even indices hold DWORD, odd ones Float.
    for (int i = 0; i < 700; ++i) list += i % 2 == 0 ? "DWORD " : "Float ";
    list += "LSS";
    const std::string before = list;
    const std::vector<std::string> tokens = TokensOf(list.c_str());
    ASSERT_EQ(tokens.size(), 701u);
    EXPECT_EQ(tokens[698], "DWORD");
    EXPECT_EQ(tokens[699], "Float");
    EXPECT_EQ(tokens[700], "LSS");
    EXPECT_EQ(list, before);
}

} // namespace
} // namespace sorvanta
