// Native build: an in-process registry with the platform's predefined root
// keys (the same handle values), sub-key paths and the calls the parameter
// store makes. Keys live as long as the process.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/preset_stores.h"

namespace sorvanta::platform {
namespace {

// The platform's error codes.
constexpr long kFileNotFound = 2;
// Besides a handle that names no key, this also reports exceptions other than lack of memory; see
// Guarded.
constexpr long kInvalidHandle = 6;
constexpr long kNotEnoughMemory = 8;
constexpr long kOutOfMemory = 14;
constexpr long kBadPathName = 161;
constexpr long kMoreData = 234;

struct Value {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// A node of the key tree. Names match without regard to ASCII letter case and keep the spelling
// they were created with.
struct Key {
    std::string name;
    // Held by pointer so that a Key stays at its address when the vector grows: Registry::open_
    // keeps raw pointers to these keys. Removing a key would leave such pointers dangling; no code
    // here does so.
    std::vector<std::unique_ptr<Key>> subKeys;
    std::vector<Value> values;

    Key* SubKey(std::string_view wanted) const noexcept
    {
        for (const auto& subKey : subKeys) {
            if (EqualIgnoringAsciiCase(subKey->name, wanted)) return subKey.get();
        }
        return nullptr;
    }

    // The pointer holds until `values` next grows, so it must not be kept beyond the locked call
    // that asked for it.
    Value* FindValue(std::string_view wanted) noexcept
    {
        for (Value& value : values) {
            if (EqualIgnoringAsciiCase(value.name, wanted)) return &value;
        }
        return nullptr;
    }
};

class Registry {
public:
    // Walks the path from `parent` one component at a time and gives the key it reaches a new
    // handle. A failed call leaves *opened null. With `create`, components already added stay in
    // the tree even if a later one fails.
    long Open(SorvantaKey parent, const char* subKey, bool create, SorvantaKey* opened)
    {
        *opened = nullptr;
        const std::lock_guard<std::mutex> lock(lock_);
        Key* key = Resolve(parent);
        if (key == nullptr) return kInvalidHandle;
        const std::string_view path = subKey != nullptr ? subKey : "";
        // A root opened without a path is returned as its own handle. For any other parent an
        // empty path gives a second handle to the same key, which is closed separately.
        if (path.empty() && IsPredefined(parent)) {
            *opened = parent;
            return kRegistrySuccess;
        }
        if (!path.empty() && path.front() == '\\') return kBadPathName;
        // Empty components (a doubled or trailing backslash) are skipped,
        // as the platform does.
        std::size_t start = 0;
        // For "A\B" the rounds start at 0 and 2; the next start is 4, past the size of 3, which
        // ends the loop. A start equal to the size, as after a trailing backslash, yields one
        // empty name.
        while (start <= path.size()) {
            std::size_t end = path.find('\\', start);
            if (end == std::string_view::npos) end = path.size();
            const std::string_view name = path.substr(start, end - start);
            if (!name.empty()) {
                Key* next = key->SubKey(name);
                if (next == nullptr) {
                    if (!create) return kFileNotFound;
                    key->subKeys.push_back(std::make_unique<Key>(Key{std::string(name), {}, {}}));
                    next = key->subKeys.back().get();
                }
                key = next;
            }
            start = end + 1;
        }
        const auto handle = reinterpret_cast<SorvantaKey>(nextHandle_);
        open_[handle] = key;
        // Advanced after the map has taken the entry: if that insertion throws, the number was not
        // given out and can serve the next call.
        nextHandle_ += 4;
        *opened = handle;
        return kRegistrySuccess;
    }

    long Query(SorvantaKey handle, const char* name, void* data, std::uint32_t* byteCount)
    {
        const std::lock_guard<std::mutex> lock(lock_);
        Key* key = Resolve(handle);
        if (key == nullptr) return kInvalidHandle;
        const Value* value = key->FindValue(name != nullptr ? name : "");
        if (value == nullptr) return kFileNotFound;
        const auto stored = static_cast<std::uint32_t>(value->bytes.size());
        // *byteCount carries the buffer's room in and the value's size out, so the room must be
        // read before it is overwritten. With 4 bytes stored and room for 2, the caller gets
        // kMoreData, a count of 4 and an untouched buffer. A null `data` just asks for the size.
        const std::uint32_t room = *byteCount;
        *byteCount = stored;
        if (data == nullptr) return kRegistrySuccess;
        if (stored > room) return kMoreData;
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (stored > 0) std::memcpy(data, value->bytes.data(), stored);
        return kRegistrySuccess;
    }

    long Set(SorvantaKey handle, const char* name, const void* data, std::uint32_t byteCount)
    {
        const std::lock_guard<std::mutex> lock(lock_);
        Key* key = Resolve(handle);
        if (key == nullptr) return kInvalidHandle;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Copied before the key is touched, so that running out of memory here leaves the old
        // value in place. A count of 0 stores an empty value, and `data` may then be null.
        std::vector<std::uint8_t> stored(bytes, bytes + byteCount);
        const std::string_view wanted = name != nullptr ? name : "";
        if (Value* value = key->FindValue(wanted)) {
            value->bytes = std::move(stored);
        } else {
            key->values.push_back(Value{std::string(wanted), std::move(stored)});
        }
        return kRegistrySuccess;
    }

    void Close(SorvantaKey handle)
    {
        const std::lock_guard<std::mutex> lock(lock_);
        // Drops the handle alone; the key and its values stay in the tree. Closing a root changes
        // nothing, as Resolve finds roots without this map.
        open_.erase(handle);
    }

private:
    // HKEY_CLASSES_ROOT and the next ones: 32-bit values with the top bit
    // set, sign-extended into a pointer as the platform's headers do.
    static constexpr std::uint32_t kFirstPredefined = 0x80000000u;
    static constexpr std::uint32_t kPredefinedCount = 6;

    static bool IsPredefined(SorvantaKey handle) noexcept { return PredefinedIndex(handle) < kPredefinedCount; }

    static std::uint32_t PredefinedIndex(SorvantaKey handle) noexcept
    {
        const auto value = reinterpret_cast<std::intptr_t>(handle);
        const auto low = static_cast<std::uint32_t>(value);
        // On a 64-bit build this rejects handles whose upper half is not the sign extension of the
        // lower one; they would otherwise pass for a root.
        if (value != static_cast<std::intptr_t>(static_cast<std::int32_t>(low))) return kPredefinedCount;
        // Gives 2 for 0x80000002. Lower handles wrap to large numbers: 0x10000000 gives
        // 0x90000000, well outside the range of the roots.
        return low - kFirstPredefined;
    }

    Key* Resolve(SorvantaKey handle) noexcept
    {
        const std::uint32_t index = PredefinedIndex(handle);
        if (index < kPredefinedCount) return &roots_[index];
        const auto found = open_.find(handle);
        return found != open_.end() ? found->second : nullptr;
    }

    // Guards the roots with all keys below them, the open handles and the next handle number.
    // Resolve takes no lock itself and relies on its callers holding this one.
    std::mutex lock_;
    Key roots_[kPredefinedCount];
    std::map<SorvantaKey, Key*> open_;
    // Far from small made-up handles, so that one never names a key by
    // accident; never reused, so a closed handle stays invalid.
    std::uintptr_t nextHandle_ = 0x10000000;
};

Registry& TheRegistry()
{
    // Built on first use, and the language makes that safe between threads. The exported functions
    // call this inside Guarded, so an exception while building becomes an error code as well.
    static Registry registry;
    return registry;
}

// Turns exceptions into error codes, since the functions below are noexcept and an escaping
// exception would end the process. The registry's lock is released while the exception unwinds.
template <typename Call>
long Guarded(Call&& call) noexcept
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return kNotEnoughMemory;
    } catch (...) {
        return kInvalidHandle;
    }
}

} // namespace

long OpenRegistryKey(SorvantaKey parent, const char* subKey, SorvantaKey* key) noexcept
{
    return Guarded([&] { return TheRegistry().Open(parent, subKey, false, key); });
}

long CreateRegistryKey(SorvantaKey parent, const char* subKey, SorvantaKey* key) noexcept
{
    return Guarded([&] { return TheRegistry().Open(parent, subKey, true, key); });
}

long QueryRegistryValue(SorvantaKey key, const char* name, void* data, std::uint32_t* byteCount) noexcept
{
    return Guarded([&] { return TheRegistry().Query(key, name, data, byteCount); });
}

long SetRegistryValue(SorvantaKey key, const char* name, const void* data, std::uint32_t byteCount) noexcept
{
    return Guarded([&] { return TheRegistry().Set(key, name, data, byteCount); });
}

void CloseRegistryKey(SorvantaKey key) noexcept
{
    Guarded([&] {
        TheRegistry().Close(key);
        // Guarded needs a result to return; it is dropped here.
        return kRegistrySuccess;
    });
}

bool IsOutOfMemory(long code) noexcept
{
    // Both codes count as lack of memory, although Guarded reports only the first.
    return code == kNotEnoughMemory || code == kOutOfMemory;
}

} // namespace sorvanta::platform
