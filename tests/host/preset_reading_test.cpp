// The host's own reading of preset files, before any plug-in sees them:
// XML to node tree and back, INI sections, and the checks on values.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "host/cli/option_values.h"
#include "host/host_error.h"
#include "host/presets/delay_line_memory.h"
#include "host/presets/ini_text.h"
#include "host/message_text.h"
#include "host/presets/preset_parameters.h"
#include "host/presets/xml_tree_file.h"
#include "nodes/node_tree.h"
#include "nodes/scoped_xml_string.h"
#include "platform/profile_text.h"

namespace sorvanta::host {
namespace {

// Feeds short texts straight to the host's XML, INI and value readers and compares the trees,
// sections, numbers and error messages that come back. Attribute and ChildNames turn parts of a
// node tree into strings for plain comparison, and ExpectRefusals runs a table of bad inputs
// through one reader. INI reading is also held against the profile functions on the same texts,
// since both must find the same values. The later tests cover how messages quote what the user
// supplied, the range checks, and the memory a delay needs.
std::string Attribute(const XmlNode& node, const char* name)
{
    ScopedXmlString value;
    // "(none)" keeps a missing attribute apart from one whose value is empty, which comes back as
    // "".
    return GetAttribute(node, name, value.get()) ? std::string(value.view()) : "(none)";
}

// Follows the sibling links, so it gives the direct children in order and leaves out anything
// deeper.
std::string ChildNames(const XmlNode& node)
{
    std::string names;
    for (const XmlNodeBase* child = node.base.firstChild; child != nullptr; child = child->nextSibling) {
        names += std::string(names.empty() ? "" : " ") + TextOf(AsXmlNode(child)->name);
    }
    return names;
}

// A text with what `refuse` throws for it, and the message it must start with.
struct Refusal {
    // Borrowed, not copied: a c_str() of a temporary is good only while the table is built inside
    // the ExpectRefusals call itself. The text ends at its first NUL, so inputs that hold NUL
    // bytes can't go through this table.
    const char* text;
    const char* message;
};

// Checks every case even after one fails. An exception other than HostError isn't caught here and
// so ends the test as a failure.
template <typename Refuse>
void ExpectRefusals(const std::vector<Refusal>& cases, Refuse refuse)
{
    for (const Refusal& c : cases) {
        try {
            refuse(c.text);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const HostError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
            // A message must stay on one line even when the refused text holds line ends.
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
        }
    }
}

TEST(XmlTree, ElementsBecomeNodesAndAttributesAttributesInDocumentOrder)
{
    const OwnedXmlNode root = ParseXmlTree(
        "<?xml version=\"1.0\"?>\n"
        "<!-- made by hand -->\n"
        "<Bank owner=\"me\" kind=\"wide\">\n"
        "  some text\n"
        "  <DryOut Value=\"90\" note=\"a &amp; b\"/>\n"
        "  <Group><Delay Value=\"-12\"/></Group>\n"
        "  <dryout Value=\"10\"/>\n"
        "</Bank>\n",
        "bank.xml");
    EXPECT_STREQ(TextOf(root->name), "Bank");
    EXPECT_EQ(root->base.parent, nullptr);
    EXPECT_EQ(Attribute(*root, "owner"), "me");
    EXPECT_EQ(Attribute(*root, "kind"), "wide");
    // The comment and the loose text leave no child behind, and "dryout" stays a node of its own
    // beside "DryOut".
    EXPECT_EQ(ChildNames(*root), "DryOut Group dryout");
    // The lookup ignores letter case and takes the first match: "DRYOUT" fits both children, and
    // the value 90 checked below shows that the earlier one was found.
    const XmlNode* dryOut = FindChild(*root, "DRYOUT");
    ASSERT_NE(dryOut, nullptr);
    EXPECT_EQ(Attribute(*dryOut, "Value"), "90");
    EXPECT_EQ(Attribute(*dryOut, "note"), "a & b");
    const XmlNode* group = FindChild(*root, "Group");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ChildNames(*group), "Delay");
    // Parent links point at the base part of a node, hence the comparison with the address of
    // group->base.
    EXPECT_EQ(AsXmlNode(group->base.firstChild)->base.parent, &group->base);
}

TEST(XmlTree, WritingAndReadingBackKeepsTheTree)
{
    // Laid out just as the writer does it, with two spaces a level, " />" and escaped & and <, so
    // that the output can be compared byte for byte. Changing the writer's layout means changing
    // this text.
    const std::string text =
        "<Preset name=\"Wide &amp; &lt;bright\">\n  <DryOut Value=\"90\" />\n  <Group>\n    <Delay Value=\"-12\" />\n"
        "  </Group>\n</Preset>\n";
    const std::string written = FormatXmlTree(*ParseXmlTree(text, "x.xml"));
    EXPECT_EQ(written, "<?xml version=\"1.0\"?>\n" + text);
    // A second round must change nothing; in particular the XML declaration must not be doubled.
    EXPECT_EQ(FormatXmlTree(*ParseXmlTree(written, "x.xml")), written);
}

// Attributes as SetAttribute sets them one after another: a later one of
// a name (in any letter case) gives the earlier one its value.
TEST(XmlTree, AttributesOfOneNameMergeAsTheNodeOperationsMergeThem)
{
    // XML tells a from A, so the parser lets this document through and the merging happens
    // afterwards. A="3" overwrites the value of a and b="4" that of B, while the place and
    // spelling of the first one stay: a=3, B=4, c=5.
    const OwnedXmlNode root = ParseXmlTree("<E a=\"1\" B=\"2\" A=\"3\" c=\"5\" b=\"4\"/>", "e.xml");
    std::string attributes;
    for (const XmlAttribute* attribute = root->attributes.begin; attribute != root->attributes.end; ++attribute) {
        attributes += std::string(TextOf(attribute->name)) + "=" + TextOf(attribute->value) + " ";
    }
    EXPECT_EQ(attributes, "a=3 B=4 c=5 ");
}

// The most a preset may hold; each cap refuses one more.
TEST(XmlTree, ManyElementsAndAttributesUpToTheCaps)
{
    std::string attributes = "<P>";
    std::string elements = "<P>";
    // With <P> itself these make 100000 elements, exactly the cap; the one <E/> added in the
    // refusal below is the 100001st.
    for (int i = 0; i < 99999; ++i) elements += "<E/>";
    attributes += "<DryOut";
    // a0 to a99998 are 99999 attributes, and Value added later brings them to the cap of 100000.
    // The extra b="" goes over it.
    for (int i = 0; i < 99999; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    const OwnedXmlNode wide = ParseXmlTree(attributes + " Value=\"80\"/></P>", "a.xml");
    EXPECT_EQ(Attribute(*FindChild(*wide, "DryOut"), "Value"), "80");
    EXPECT_EQ(Attribute(*FindChild(*wide, "DryOut"), "a99998"), "");
    EXPECT_NO_THROW(ParseXmlTree(elements + "</P>", "e.xml"));
    // The joined strings are temporaries that live until this call ends, which is as long as their
    // c_str() pointers are used.
    ExpectRefusals(
        {
            {(attributes + " Value=\"80\" b=\"\"/></P>").c_str(), "a.xml: more than 100000 attributes"},
            {(elements + "<E/></P>").c_str(), "a.xml: more than 100000 elements"},
        },
        [](const char* text) { ParseXmlTree(text, "a.xml"); });
}

TEST(XmlTree, BrokenDocumentsNameTheFileAndTheLine)
{
    // 100000 elements are still within the element cap, so it is the depth limit that has to
    // refuse this text.
    std::string deeplyNested;
    for (int level = 0; level < 100000; ++level) deeplyNested += "<a>";
    for (int level = 0; level < 100000; ++level) deeplyNested += "</a>";
    ExpectRefusals(
        {
            {"<Preset>\n  <DryOut Value=\"90\">\n</Preset>\n", "p.xml: malformed XML at line 3: start-end tags mismatch"},
            {"<Preset>\n  <DryOut Value=90/>\n</Preset>", "p.xml: malformed XML at line 2: "},
            {"<Preset><DryOut Value=\"90\"/>", "p.xml: malformed XML at line 1: "},
            {"", "p.xml: not an XML preset: it has no element"},
            {"<!-- only a comment -->\n", "p.xml: not an XML preset: it has no element"},
            {"[Wide]\nDryOut=90\n", "p.xml: "},
            {deeplyNested.c_str(), "p.xml: elements nested deeper than 256 levels"},
        },
        [](const char* text) { ParseXmlTree(text, "p.xml"); });
}

TEST(IniText, SectionsAndKeysMatchInAnyCaseAndTheFirstWins)
{
    const auto sections = ParseIni(
        "Stray=1\r\n"
        "; a comment\r\n"
        "[ Wide ]\r\n"
        "  DryOut =  90  \r\n"
        "dryout=10\r\n"
        "Delay=\"-12\"\r\n"
        "no equals sign\r\n"
        "[wide]\r\n"
        "ExVol=5\r\n"
        "[Narrow]\r\n"
        "ExVol=\r\n");
    // Wide, wide and Narrow: a repeated name makes a second section and isn't merged, and the
    // stray key before the first header makes none.
    ASSERT_EQ(sections.size(), 3u);
    const IniSection* wide = FindSection(sections, "WIDE");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->name, "Wide");
    EXPECT_EQ(FindEntry(*wide, "DRYOUT"), "90");
    EXPECT_EQ(FindEntry(*wide, "Delay"), "-12");
    // ExVol stands in the second [wide], which a lookup by name never reaches.
    EXPECT_EQ(FindEntry(*wide, "ExVol"), std::nullopt);
    EXPECT_EQ(FindEntry(*wide, "Stray"), std::nullopt);
    // A key with nothing after "=" has an empty value, which differs from the nullopt of a missing
    // key.
    EXPECT_EQ(FindEntry(*FindSection(sections, "narrow"), "ExVol"), "");
    EXPECT_EQ(FindSection(sections, "Medium"), nullptr);
}

// The profile functions' rules, which the plug-in reads by.
TEST(IniText, LinesEndAsTheProfileFunctionsEndThem)
{
    for (const char* end : {"\n", "\r\n", "\r"}) {
        // The same seven lines and an unfinished eighth for each kind of line end. Both quotes
        // around a value are dropped, but one pair only: '40' gives 40, and "'7'" gives '7'.
        const std::string text = std::string("[Wide]") + end + "DryOut=90" + end + "Delay" + end + "Delay=3" + end +
                                 "ExVol='40'" + end + "FacFading=\"'7'\"" + end + "[Narrow]" + end + "DryOut=1";
        const auto sections = ParseIni(text);
        ASSERT_EQ(sections.size(), 2u) << text;
        const IniSection& wide = sections[0];
        EXPECT_EQ(FindEntry(wide, "DryOut"), "90");
        // The first key of a name counts, and without "=" it is missing.
        EXPECT_EQ(FindEntry(wide, "Delay"), std::nullopt);
        EXPECT_EQ(FindEntry(wide, "ExVol"), "40");
        EXPECT_EQ(FindEntry(wide, "FacFading"), "'7'");
        EXPECT_EQ(sections[1].line, 7u);
        EXPECT_EQ(FindEntry(sections[1], "DryOut"), "1");
    }
    // Up to the last "]"; a "[" without one is a key.
    const auto sections = ParseIni("[a]b]\n[c\nd=1\n\v[e]\x1a\n");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, "a]b");
    EXPECT_EQ(FindEntry(sections[0], "d"), "1");
    EXPECT_EQ(sections[1].name, "e");
}

// The host reports on a preset by its own reading; the plug-in's profile
// functions must find the same value for every key in every section.
TEST(IniText, FindsWhatTheProfileFunctionsFind)
{
    // Each text probes a rule on which two readers could part ways: unmatched quotes, repeated
    // sections and keys, text after "]", comments, control characters, byte order marks in and out
    // of place. A new rule in either reader deserves a text here.
    for (const std::string text : {
             "[A]\nDryOut=1\n", "[A]\rDryOut=1\rExVol=2", "[A]\r\nDryOut = \" 1 \" \r\n", "[A]\nDryOut='1'\n",
             "[A]\nDryOut=\"1'\n", "[A]\nDryOut\nDryOut=1\n", "[A]\ndryout=1\nDRYOUT=2\n", "[A] junk\nDryOut=1\n",
             "[A]x]\nDryOut=1\n", "[A\nDryOut=1\n", "DryOut=1\n[A]\n", "[A]\n[a]\nDryOut=1\n",
             "[A]\n;DryOut=1\n", "[A]\n; DryOut=1\nDryOut=2\n", "[A]\n;[B]\nDryOut=1\n[B]\nDryOut=3\n",
             "\v[ A \x1a]\f\n\tDryOut\t=\v1\x1a\n", "[]\nDryOut=1\n", "[A]\nDryOut=\n", "[A]\n=1\nDryOut==1\n",
             "[A]\nDryOut=1\n[B]\nExVol=5\n[A]\nExVol=6\n", "[\x01A\x7f]\nDryOut=1\n", "[A]\nDry Out=1\nDryOut=2",
             "\xEF\xBB\xBF[A]\nDryOut=1\n", "\xEF\xBB\xBF\xEF\xBB\xBF[A]\nDryOut=1\n", "[B]\n\xEF\xBB\xBF[A]\nDryOut=1\n",
         }) {
        // Names to ask for whether or not the text has them, so that the two must also agree on
        // what is missing.
        std::vector<std::string> names = {"A", "B", "a", "", "A]x", "\x01A\x7f", "Z"};
        const auto sections = ParseIni(text);
        // Adds the names as the host read them, so a section it names oddly is still looked up in
        // both readers.
        for (const IniSection& section : sections) names.push_back(section.name);
        for (const std::string& name : names) {
            const IniSection* section = FindSection(sections, name);
            for (const char* key : {"DryOut", "ExVol", "Dry Out", ""}) {
                const auto found = platform::FindProfileValue(text, name, key);
                // The profile lookup returns the value with its quotes, while FindEntry has
                // dropped them already, so they are removed here before comparing. Not found stays
                // nullopt and isn't mixed up with an empty value.
                const std::optional<std::string> theirs =
                    found ? std::optional<std::string>(platform::UnquotedValue(*found)) : std::nullopt;
                const std::optional<std::string> ours = section != nullptr ? FindEntry(*section, key) : std::nullopt;
                EXPECT_EQ(ours, theirs) << "[" << name << "] " << key << " in: " << text;
            }
        }
    }
}

TEST(IniText, OnlyEightBitTextWithoutNulBytesIsAnIniPreset)
{
    for (const std::string& text : {std::string("[A]\nDryOut=1\n"), std::string("\xEF\xBB\xBF[A]\n"), std::string(),
                                    std::string("[\x01\x7F\xC3\xA9]\n")}) {
        EXPECT_NO_THROW(CheckIniText(text, "p.ini")) << text;
    }
    using Bytes = std::string;
    for (const auto& [text, message] : std::vector<std::pair<Bytes, std::string>>{
             {Bytes("\xFF\xFE[\0A\0]\0", 8), "p.ini: UTF-16 text; an INI preset is 8-bit text (ASCII or UTF-8)"},
             {Bytes("\xFE\xFF\0[\0A\0]", 8), "p.ini: UTF-16 text"},
             {Bytes("[\0A\0]\0", 6), "p.ini: UTF-16 text"},
             {Bytes("[A]\rDryOut=1\r\n[B\0]\n", 20), "p.ini: line 3 holds a NUL byte"},
             {Bytes("[A]\n\n\0", 7), "p.ini: line 3 holds a NUL byte"},
         }) {
        try {
            CheckIniText(text, "p.ini");
            ADD_FAILURE() << "accepted " << message;
        } catch (const HostError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u) << error.what();
        }
    }
}

TEST(MessageText, LongTextsAreCutAndControlCharactersSpelledOut)
{
    const std::string forty(40, 'x');
    std::string fortyLineEnds;
    for (int i = 0; i < 40; ++i) fortyLineEnds += "\\n";
    // The limit is 40 bytes of the original text, not of what is shown: 40 line ends are kept and
    // take 80 characters as \n. A cut text gets "..." and its full size. With 39 x's before a
    // two-byte character, byte 40 would split it, so the cut falls after 39.
    for (const auto& [text, quoted] : std::vector<std::pair<std::string, std::string>>{
             {"", "''"},
             {"a\nb\r\t\x01\x7F\xC3\xA9", "'a\\nb\\r\\t\\x01\\x7F\xC3\xA9'"},
             {forty, "'" + forty + "'"},
             {std::string(10 * 1024 * 1024, '7'), "'" + std::string(40, '7') + "...' (10485760 bytes)"},
             // Not inside a character of two bytes.
             {std::string(39, 'x') + "\xC3\xA9yz", "'" + std::string(39, 'x') + "...' (43 bytes)"},
             {std::string(50, '\n'), "'" + fortyLineEnds + "...' (50 bytes)"},
         }) {
        EXPECT_EQ(QuotedText(text), quoted);
    }
    // Without quotes there is no byte count either, just the dots.
    EXPECT_EQ(EscapedText(forty + "yz\n"), forty + "...");
}

// File names are shown whole; only one that could break the line changes.
TEST(MessageText, FileNamesReadAsTypedUnlessTheyHoldControlCharacters)
{
    // 320 characters, far beyond the 40 at which QuotedText cuts, and still shown in full.
    const std::string longName = "/some/directory/" + std::string(300, 'n') + ".wav";
    // A backslash followed by n is ordinary text in a name and stays as it is; a real line end
    // brings on both quotes and escapes.
    for (const auto& [name, shown] : std::vector<std::pair<std::string, std::string>>{
             {"in.wav", "in.wav"},
             {"dir/it's a file \\n \xC3\xA9.wav", "dir/it's a file \\n \xC3\xA9.wav"},
             {longName, longName},
             {"in\n\x1B[2J.wav", "'in\\n\\x1B[2J.wav'"},
             {longName + "\r", "'" + longName + "\\r'"},
         }) {
        EXPECT_EQ(ShownName(name), shown);
    }
    // HostError puts the name through the same treatment, so callers pass it raw.
    EXPECT_EQ(HostError("a\nb.wav", "No such file or directory").what(),
              std::string("'a\\nb.wav': No such file or directory"));
    EXPECT_EQ(QuotedName("in.wav"), "'in.wav'");
}

TEST(PresetValues, StoredTextsMustBeWholeNumbersOfThirtyTwoBits)
{
    const ParameterInfo& delay = kParameters[kDelay];
    const std::string huge(10 * 1024 * 1024, '7');
    EXPECT_EQ(ParseStoredValue("-12", delay, "f"), -12);
    EXPECT_EQ(ParseStoredValue(" +7\t", delay, "f"), 7);
    EXPECT_EQ(ParseStoredValue("2147483647", delay, "f"), 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit an int, so -2147483648 would have a
    // wider type.
    EXPECT_EQ(ParseStoredValue("-2147483648", delay, "f"), -2147483647 - 1);
    // Two kinds of refusal: text that isn't one optional sign and decimal digits, and digits that
    // don't fit 32 bits. The ten million sevens are a well-formed number and so count as out of
    // range, with the quoted text cut short.
    ExpectRefusals(
        {
            {"", "f: Delay is '', not a whole number"},
            {"abc", "f: Delay is 'abc', not a whole number"},
            {"12ms", "f: Delay is '12ms', not a whole number"},
            {"1.5", "f: Delay is '1.5', not a whole number"},
            {"0x10", "f: Delay is '0x10', not a whole number"},
            {"+-3", "f: Delay is '+-3', not a whole number"},
            {"2147483648", "f: Delay is '2147483648', out of range"},
            {"-99999999999999999999999", "f: Delay is '-99999999999999999999999', out of range"},
            // A value from "&#10;5" in an XML file: the message stays on one line.
            {"\n5", "f: Delay is '\\n5', not a whole number"},
            {"1\r\t\x01\x7F", "f: Delay is '1\\r\\t\\x01\\x7F', not a whole number"},
            {huge.c_str(), "f: Delay is '7777777777777777777777777777777777777777...' (10485760 bytes), out of range"},
        },
        [&](const char* text) { ParseStoredValue(text, delay, "f"); });
}

TEST(PresetValues, StoredValuesOutsideTheOptionsRangesAreNamedWithTheirMeaning)
{
    // Both ends of a range belong to it.
    for (std::int32_t value : {0, 100}) EXPECT_NO_THROW(RequireOptionRange(value, kParameters[0], "f"));
    for (std::int32_t value : {-250, 0, 250}) EXPECT_NO_THROW(RequireOptionRange(value, kParameters[kDelay], "f"));
    // Nothing but a preset sets FacFading, so any value is its own.
    for (std::int32_t value : {-1, 90, 2147483647}) EXPECT_NO_THROW(RequireOptionRange(value, kParameters[3], "f"));
    // Percentages are read as unsigned: -20 becomes 4294967296 - 20 = 4294967276, and a hundredth
    // of that is the factor 42949672.76. Delays keep their sign. Long ones are also given in
    // larger units: 90000 ms / 60000 is 1.5 minutes, 2147483647 ms / 3600000 is 596.5 hours.
    for (const auto& [value, parameter, meaning] : std::vector<std::tuple<std::int32_t, std::size_t, std::string>>{
             {-20, 1, "ExVol is -20, which the plug-in reads as 4294967276 % (a factor of 42949672.76)"},
             {-2147483647 - 1, 0, "DryOut is -2147483648, which the plug-in reads as 2147483648 % (a factor of "
                                  "21474836.48)"},
             {101, 0, "DryOut is 101, which the plug-in reads as 101 % (a factor of 1.01)"},
             {251, kDelay, "Delay is 251, which the plug-in reads as a delay of 251 ms"},
             {-90000, kDelay, "Delay is -90000, which the plug-in reads as a delay of -90000 ms (1.5 minutes)"},
             {2147483647, kDelay, "Delay is 2147483647, which the plug-in reads as a delay of 2147483647 ms (596.5 "
                                  "hours)"},
         }) {
        try {
            RequireOptionRange(value, kParameters[parameter], "f");
            ADD_FAILURE() << "accepted " << value;
        } catch (const HostError& error) {
            const std::string option = kParameters[parameter].option;
            // Compared in full, with the option and its limits taken from the parameter table, so
            // a changed range needs no change here.
            EXPECT_EQ(std::string(error.what()), "f: " + meaning + "; " + option + " takes " +
                                                     std::to_string(kParameters[parameter].minimum) + " to " +
                                                     std::to_string(kParameters[parameter].maximum) +
                                                     " (--stored-values-as-is uses stored values as they are)");
        }
    }
}

// The line as the plug-in allocates it: rate × |Delay| / 1000 samples,
// kept to 32 bits, at least one, of 8 bytes.
TEST(DelayLineMemory, TheLineIsRefusedWhenLargerThanTheMemory)
{
    // 44100 × 6 / 1000 is 264.6, cut down to 264 samples; the sign of the delay makes no
    // difference.
    EXPECT_EQ(DelayLineBytes(44100, 6), 264u * 8);
    EXPECT_EQ(DelayLineBytes(44100, -6), 264u * 8);
    EXPECT_EQ(DelayLineBytes(44100, 0), 8u);
    // 88200000000 is too big for 32 bits and leaves 2300654080 samples, or 18405232640 bytes. The
    // multiplication by 8 comes after the wrap and isn't wrapped itself.
    EXPECT_EQ(DelayLineBytes(44100, 2000000000), (88200000000u % 4294967296u) * 8);
    EXPECT_EQ(DelayLineBytes(48000, -2000000000), (96000000000u % 4294967296u) * 8);
    // 48000 × 2^31 / 1000 is 24 × 2^32: its low 32 bits make no samples.
    EXPECT_EQ(DelayLineBytes(48000, -2147483647 - 1), 8u);
    EXPECT_GT(PhysicalMemoryBytes(), 0u);

    // The memory size given here is exactly that of the line, which still fits. A size of 0, as in
    // the next line, refuses nothing.
    EXPECT_NO_THROW(RequireDelayLineFits(44100, 2000000000, 18405232640u, "f"));
    EXPECT_NO_THROW(RequireDelayLineFits(44100, 2000000000, 0, "f"));
    try {
        RequireDelayLineFits(44100, 2000000000, 16000000000u, "f");
        ADD_FAILURE() << "accepted";
    } catch (const HostError& error) {
        // GB here means 10^9 bytes: 18405232640 is shown as 18.4.
        EXPECT_STREQ(error.what(), "f: Delay 2000000000 ms makes a delay line of 18.4 GB at 44100 Hz, more than "
                                   "this machine's 16.0 GB of memory");
    }
}

TEST(ParameterOptions, TakeWholeNumbersWithinTheSettingsWindowsRanges)
{
    EXPECT_EQ(ParseParameterValue("0", kParameters[0]), 0);
    EXPECT_EQ(ParseParameterValue("100", kParameters[1]), 100);
    EXPECT_EQ(ParseParameterValue("-250", kParameters[kDelay]), -250);
    EXPECT_EQ(ParseParameterValue("250", kParameters[kDelay]), 250);
    // Each text fails as a UsageError, not the HostError of stored values: one step past either
    // end, a fraction, a word, nothing at all, and more digits than 32 bits hold.
    for (const auto& [text, parameter] : {std::pair{"101", 0}, {"-1", 1}, {"251", 2}, {"-251", 2}, {"50.0", 0},
                                          {"fifty", 1}, {"", 2}, {"99999999999999999999", 2}}) {
        EXPECT_THROW(ParseParameterValue(text, kParameters[static_cast<std::size_t>(parameter)]), UsageError) << text;
    }
    try {
        ParseParameterValue("300", kParameters[kDelay]);
    } catch (const UsageError& error) {
        // The message names the option as the user types it, not the Delay of preset files.
        EXPECT_STREQ(error.what(), "option '--delay' takes whole milliseconds from -250 to 250, not '300'");
    }
}

} // namespace
} // namespace sorvanta::host
