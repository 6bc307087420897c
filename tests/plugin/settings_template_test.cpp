// Dialog template 8000 read back from the loaded DLL, word by word, against
// the table it was made from.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/plugin/plugin_under_test.h"

namespace sorvanta::testing {
namespace {

// Reads the template's words in order, as the dialog manager does.
class TemplateReader {
public:
    // Keeps the bare pointer, so the bytes must outlive the reader. Every field goes through Read,
    // which holds the bounds check against the size given here.
    TemplateReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Gives 0 when fewer than two bytes are left. A caller can't tell that from a stored zero, so
    // Failed() has to be asked once the reading is done.
    std::uint16_t Word()
    {
        std::uint16_t value = 0;
        Read(&value, sizeof value);
        return value;
    }
    std::uint32_t Dword()
    {
        std::uint32_t value = 0;
        Read(&value, sizeof value);
        return value;
    }
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    // A NUL-terminated UTF-16 text; all of ours are ASCII.
    std::string Text()
    {
        std::string text;
        // The terminator is consumed too, which leaves the offset on the next field. A read past
        // the end also yields 0 and so ends the loop, and a character outside ASCII turns into
        // '?', which makes a comparison with an ASCII text fail.
        for (std::uint16_t c = Word(); c != 0 && !failed_; c = Word()) text += c < 0x80 ? char(c) : '?';
        return text;
    }
    // A class or a title: 0xFFFF and an ordinal, or a text.
    std::string OrdinalOrText()
    {
        // Looks without moving, because an ordinal and a text share their first word. The words
        // 0xFFFF, 128 give "#128"; a lone 0 goes to Text() and gives "".
        if (Peek() != 0xFFFF) return Text();
        Word();
        return "#" + std::to_string(Word());
    }
    // Rounds up from the start of the template, not from the address in memory: offset 70 becomes
    // 72, and 72 stays 72.
    void AlignToDword() { offset_ = (offset_ + 3) & ~std::size_t{3}; }
    std::size_t Offset() const { return offset_; }
    bool Failed() const { return failed_; }

private:
    // Doesn't set the failure flag at the end of the data. It returns 0 there, which sends
    // OrdinalOrText() into Text(), and the real read then reports the failure.
    std::uint16_t Peek() const
    {
        std::uint16_t value = 0;
        if (offset_ + 2 <= size_) std::memcpy(&value, data_ + offset_, 2);
        return value;
    }
    void Read(void* out, std::size_t bytes)
    {
        // All or nothing: a read that doesn't fit copies no bytes and leaves the offset where it
        // was, so the caller's zero stands.
        if (offset_ + bytes > size_) {
            failed_ = true;
            return;
        }
        std::memcpy(out, data_ + offset_, bytes);
        offset_ += bytes;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    // Set once and never cleared, so one check after the last control covers every read before it.
    bool failed_ = false;
};

struct ControlRow {
    std::uint16_t id;
    const char* windowClass; // "#128" for an ordinal
    const char* caption;
    std::uint32_t style;     // besides WS_CHILD | WS_VISIBLE, which all carry
    std::int16_t x, y, cx, cy;
};

// TBS_HORZ is zero and adds no bit, like SS_LEFT in the table below.
constexpr std::uint32_t kSlider = WS_TABSTOP | TBS_HORZ | TBS_BOTH | TBS_NOTICKS;

// Rows stand in the order of the template's items, and the test compares them one for one, so
// moving a row means moving the control too. The three group boxes share the bottom edge of the
// dialog: 0 + 83, 26 + 57 and 54 + 29 are all 83.
const ControlRow kControls[] = {
    {8008, "#128", "Dry out:", BS_GROUPBOX, 0, 0, 196, 83},
    {8001, "msctls_trackbar32", "Slider2", kSlider, 17, 11, 150, 13},
    {8005, "#130", "Static", WS_GROUP | SS_LEFT, 171, 12, 19, 8},
    {8009, "#128", "Wendaro volume:", BS_GROUPBOX, 0, 26, 196, 57},
    {8002, "msctls_trackbar32", "Slider2", kSlider, 17, 40, 150, 13},
    {8004, "#130", "Static", WS_GROUP | SS_LEFT, 171, 41, 19, 8},
    {8010, "#128", "Delay:", BS_GROUPBOX | BS_CENTER, 0, 54, 196, 29},
    {8006, "#130", "1000 ms", WS_GROUP | SS_RIGHT, 2, 67, 29, 8},
    {8011, "#130", "L", WS_GROUP | SS_LEFT, 36, 67, 8, 8},
    {8000, "msctls_trackbar32", "Slider1", kSlider, 46, 65, 91, 13},
    {8012, "#130", "R", WS_GROUP | SS_LEFT, 142, 67, 8, 8},
    {8003, "#130", "1000 ms", WS_GROUP | SS_LEFT, 154, 67, 34, 8},
};

// Finds the module from the address of one of its exports, so no file name is needed. The
// reference count stays as it was, so the caller must not free the handle; it is null if the
// lookup fails.
HMODULE PluginModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(Plugin().PlugInInfo), &module);
    return module;
}

// The last argument carries the address of the caller's vector. Returning TRUE keeps the
// enumeration going, so a second language would be collected as well.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR languages)
{
    reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
    return TRUE;
}

TEST(SettingsTemplate, IsTheStandardTemplateOfTheTableUnderRussian)
{
    const HMODULE module = PluginModule();
    ASSERT_NE(module, nullptr);
    std::vector<WORD> languages;
    EnumResourceLanguagesA(module, RT_DIALOG, MAKEINTRESOURCEA(8000), CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    // The whole list is compared, so an extra copy of the dialog under another language fails
    // here. 1049 is 0x0419: LANG_RUSSIAN 0x19 plus SUBLANG_DEFAULT 1 shifted left by ten bits.
    EXPECT_EQ(languages, std::vector<WORD>{1049});
    const HRSRC found =
        FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(8000), MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT));
    ASSERT_NE(found, nullptr) << "no dialog 8000 under language 1049";
    const HGLOBAL loaded = LoadResource(module, found);
    ASSERT_NE(loaded, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    TemplateReader reader(bytes, SizeofResource(module, found));

    // An extended template would begin with 1, 0xFFFF.
    EXPECT_EQ(reader.Dword(), static_cast<std::uint32_t>(WS_CHILD | DS_SETFONT)) << "style";
    EXPECT_EQ(reader.Dword(), 0u) << "extended style";
    // Stops the test on a mismatch, since the loop below reads one item per table row whatever
    // count the template states.
    ASSERT_EQ(reader.Word(), std::size(kControls)) << "control count";
    EXPECT_EQ(reader.Short(), 0);
    EXPECT_EQ(reader.Short(), 0);
    EXPECT_EQ(reader.Short(), 196);
    EXPECT_EQ(reader.Short(), 83);
    // An absent menu or class is a single zero word, which reads as an empty text.
    EXPECT_EQ(reader.OrdinalOrText(), "") << "menu";
    EXPECT_EQ(reader.OrdinalOrText(), "") << "class";
    EXPECT_EQ(reader.Text(), "") << "title";
    // The point size and the typeface are in the template only because its style has DS_SETFONT.
    EXPECT_EQ(reader.Word(), 8) << "point size";
    EXPECT_EQ(reader.Text(), "MS Sans Serif");

    for (const ControlRow& row : kControls) {
        SCOPED_TRACE("control " + std::to_string(row.id));
        // Each item starts on a DWORD boundary, while the texts before it can end on any word.
        // Without this step the style would be read from the padding.
        reader.AlignToDword();
        EXPECT_EQ(reader.Dword(), WS_CHILD | WS_VISIBLE | row.style) << "style";
        EXPECT_EQ(reader.Dword(), 0u) << "extended style";
        EXPECT_EQ(reader.Short(), row.x);
        EXPECT_EQ(reader.Short(), row.y);
        EXPECT_EQ(reader.Short(), row.cx);
        EXPECT_EQ(reader.Short(), row.cy);
        EXPECT_EQ(reader.Word(), row.id);
        EXPECT_EQ(reader.OrdinalOrText(), row.windowClass);
        EXPECT_EQ(reader.OrdinalOrText(), row.caption);
        // A count other than zero would be followed by bytes this loop doesn't skip, and every
        // later row would then be read from the wrong place.
        EXPECT_EQ(reader.Word(), 0) << "creation data";
    }
    // Reads past the end give zeros, and those would match fields that are expected to be zero, so
    // the flag has to be checked by itself.
    EXPECT_FALSE(reader.Failed()) << "the template ends early";
    EXPECT_EQ(reader.Offset(), SizeofResource(module, found)) << "bytes after the last control";
}

} // namespace
} // namespace sorvanta::testing
