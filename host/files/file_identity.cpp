/*
 * Reduces a path to text keys that match when two paths reach one file. FileKeys() takes the
 * device and inode of what exists. For a path that stat() cannot reach, it has FollowLinks() find
 * the target and keys that by its directory's inode and its own name; when this fails too,
 * Lexical() falls back on the normalised spelling.
 */
#include "host/files/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace sorvanta::host {
namespace {

constexpr int kMaximumLinkDepth = 40;  // as the system's own path lookup

std::string InodeKey(const struct stat& status)
{
    return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

bool IsNullDevice(const struct stat& status)
{
    // Looked up once, on first use. If /dev/null is missing or is no character device, no file
    // counts as the null device.
    static const std::optional<dev_t> null = [] {
        struct stat device {};
        return ::stat("/dev/null", &device) == 0 && S_ISCHR(device.st_mode) ? std::optional<dev_t>(device.st_rdev)
                                                                             : std::nullopt;
    }();
    // st_rdev is the device a node stands for, not the one it is stored on, so a second node for
    // the null device matches too.
    return S_ISCHR(status.st_mode) && null && status.st_rdev == *null;
}

std::string Lexical(const std::string& path)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return "path " + (error ? path : absolute.lexically_normal().string());
}

} // namespace

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::string> FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < kMaximumLinkDepth; ++depth) {
        struct stat status {};
        // A failing lstat() also ends the walk: a name that does not exist yet is a valid target.
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        // Links under /proc report a size of 0, hence the fallback length.
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0) return std::nullopt;
        link.resize(static_cast<std::size_t>(length));
        // A relative link counts from the directory that holds it: /a/b linking to ../c gives
        // /a/../c.
        current = link.rfind('/', 0) == 0 ? link : DirectoryOf(current) + "/" + link;
    }
    errno = ELOOP;
    return std::nullopt;
}

std::vector<std::string> FileKeys(const std::string& path, FileRole role)
{
    struct stat status {};
    if (path == "-") {
        const int fd = role == FileRole::Output ? STDOUT_FILENO : STDIN_FILENO;
        // The stream's name is a key by itself, so two "-" outputs clash even on the null device.
        // The inode, added when there is one, catches a redirected file that is also named by its
        // path.
        std::vector<std::string> keys{role == FileRole::Output ? "standard output" : "standard input"};
        if (::fstat(fd, &status) == 0 && !IsNullDevice(status)) keys.push_back(InodeKey(status));
        return keys;
    }
    if (::stat(path.c_str(), &status) == 0) {
        if (IsNullDevice(status)) return {};
        return {InodeKey(status)};
    }
    // Not there yet: known by the directory it will be made in and its
    // name there, once links are followed as writing it would follow them.
    const auto target = FollowLinks(path);
    if (!target) return {Lexical(path)};
    const auto slash = target->rfind('/');
    const std::string name = slash == std::string::npos ? *target : target->substr(slash + 1);
    // An empty name or a dot entry stands for a directory, not for a new file in one, and a
    // missing parent has no inode to build on.
    if (name.empty() || name == "." || name == ".." || ::stat(DirectoryOf(*target).c_str(), &status) != 0) {
        return {Lexical(*target)};
    }
    return {InodeKey(status) + "/" + name};
}

} // namespace sorvanta::host
