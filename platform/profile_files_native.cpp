// Native build: the profile functions over real INI files on disk, in the
// platform's file format (profile_text.h). A file name is an ordinary path.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "platform/preset_stores.h"
#include "platform/profile_text.h"

namespace sorvanta::platform {
namespace {

// The platform serialises profile access within a process; so do we, or
// two threads writing one file would lose each other's keys.
std::mutex gProfileLock;

// A unique_ptr skips its deleter when it holds null, so a failed fopen does not reach fclose. The
// result of the close is dropped here, which is enough for reading; WriteWholeFile closes by hand
// because it needs that result.
struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The whole file, or nothing when it cannot be read. Throws std::bad_alloc.
std::optional<std::string> ReadWholeFile(const char* path)
{
    File file(std::fopen(path, "rb"));
    if (!file) return std::nullopt;
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
    // fread returns 0 both at the end of the file and on an error. A partly read text must not
    // pass for the whole file, since WriteValue would write it back and lose the rest.
    if (std::ferror(file.get())) return std::nullopt;
    return text;
}

bool WriteWholeFile(const char* path, const std::string& text) noexcept
{
    File file(std::fopen(path, "wb"));
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    // The close stands first so that it runs even after a short write. It flushes what is still
    // buffered, so a full disk may show up only here; release() keeps the deleter from closing the
    // file a second time.
    return std::fclose(file.release()) == 0 && written;
}

// The key's value as the reading functions see it, or nothing when absent.
// Throws std::bad_alloc.
std::optional<std::string> ReadValue(const char* file, const char* section, const char* key)
{
    if (file == nullptr || section == nullptr || key == nullptr) return std::nullopt;
    // No lock is taken here: the callers already hold gProfileLock, which one thread cannot lock
    // twice.
    const std::optional<std::string> text = ReadWholeFile(file);
    if (!text) return std::nullopt;
    const auto value = FindProfileValue(*text, section, key);
    if (!value) return std::nullopt;
    // The value found is a view into `text`, which ends with this function, so the caller gets a
    // copy.
    return std::string(*value);
}

std::string_view WithoutTrailingSpaces(const char* text) noexcept
{
    std::string_view view = text != nullptr ? text : "";
    while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
    return view;
}

ProfileWrite WriteValue(const char* file, const char* section, const char* key, std::string_view value) noexcept
{
    if (file == nullptr || section == nullptr || key == nullptr) return ProfileWrite::Failed;
    try {
        const std::lock_guard<std::mutex> lock(gProfileLock);
        std::optional<std::string> text = ReadWholeFile(file);
        if (!text) {
            // Only a missing file counts as an empty one. After any other read failure the rewrite
            // below would replace the file's contents with this single entry.
            if (errno != ENOENT) return ProfileWrite::Failed;
            text.emplace();
        }
        return WriteWholeFile(file, WithProfileValue(*text, section, key, value)) ? ProfileWrite::Written
                                                                                  : ProfileWrite::Failed;
    } catch (const std::bad_alloc&) {
        return ProfileWrite::OutOfMemory;
    } catch (...) {
        return ProfileWrite::Failed;
    }
}

} // namespace

std::uint32_t ReadProfileInt(const char* file, const char* section, const char* key,
                             std::int32_t defaultValue) noexcept
{
    try {
        const std::lock_guard<std::mutex> lock(gProfileLock);
        const std::optional<std::string> value = ReadValue(file, section, key);
        if (value) {
            // The default is for a missing key, a key without "=" or an empty value. Text that is
            // no number still counts: "abc" gives 0 and "12abc" gives 12, while "-5" comes back as
            // 4294967291.
            if (const auto number = ProfileInteger(UnquotedValue(*value))) return *number;
        }
    } catch (...) {
    }
    return static_cast<std::uint32_t>(defaultValue);
}

std::size_t ReadProfileString(const char* file, const char* section, const char* key, const char* defaultText,
                              char* buffer, std::size_t capacity) noexcept
{
    if (capacity == 0) return 0;
    const auto copyOut = [&](std::string_view text) {
        // One place is kept for the terminating zero: with a capacity of 4, "hello" becomes "hel"
        // and the result is 3. A capacity of 0 must return earlier, or capacity - 1 would wrap.
        const std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        return length;
    };
    try {
        const std::lock_guard<std::mutex> lock(gProfileLock);
        const std::optional<std::string> value = ReadValue(file, section, key);
        if (value) return copyOut(UnquotedValue(*value));
    } catch (...) {
    }
    // Reached when there is no value and also after an exception, so the buffer ends up terminated
    // either way. The default loses its trailing spaces but keeps any quotes.
    return copyOut(WithoutTrailingSpaces(defaultText));
}

bool ReadProfileStruct(const char* file, const char* section, const char* key, void* data,
                       std::uint32_t size) noexcept
{
    try {
        const std::lock_guard<std::mutex> lock(gProfileLock);
        const std::optional<std::string> value = ReadValue(file, section, key);
        // The value is passed with its quotes, if it has them; a quote is no hexadecimal digit, so
        // a quoted struct text is refused.
        return value && DecodeProfileStruct(*value, static_cast<std::uint8_t*>(data), size);
    } catch (...) {
        return false;
    }
}

ProfileWrite StoreProfileString(const char* file, const char* section, const char* key, const char* text) noexcept
{
    // A null text is stored as an empty value: the line becomes "key=" and the key stays.
    return WriteValue(file, section, key, text != nullptr ? text : "");
}

ProfileWrite StoreProfileStruct(const char* file, const char* section, const char* key, const void* data,
                                std::uint32_t size) noexcept
{
    try {
        const std::string text = ProfileStructText(static_cast<const std::uint8_t*>(data), size);
        return WriteValue(file, section, key, text);
    } catch (const std::bad_alloc&) {
        return ProfileWrite::OutOfMemory;
    }
}

} // namespace sorvanta::platform
