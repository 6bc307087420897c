// The buffered file under libsndfile: any mix of reads, writes and seeks
// must leave the file, and return, exactly what plain positioned I/O on
// an in-memory copy would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/files/buffered_file.h"
#include "host/files/unique_fd.h"
#include "tests/host/sound_files.h"

namespace sorvanta::host {
namespace {

class Model {
public:
    void Write(const std::vector<char>& data)
    {
        if (bytes_.size() < position_ + data.size()) bytes_.resize(position_ + data.size(), '\0');
        std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<long>(position_));
        position_ += data.size();
    }
    std::vector<char> Read(std::size_t count)
    {
        const std::size_t start = std::min(position_, bytes_.size());
        const std::size_t end = std::min(start + count, bytes_.size());
        position_ = std::max(position_, end);
        return {bytes_.begin() + static_cast<long>(start), bytes_.begin() + static_cast<long>(end)};
    }
    void Seek(std::size_t position) { position_ = position; }
    std::size_t Position() const { return position_; }
    std::size_t Length() const { return bytes_.size(); }
    std::string Contents() const { return {bytes_.begin(), bytes_.end()}; }

private:
    std::vector<char> bytes_;
    std::size_t position_ = 0;
};

TEST(BufferedFile, MatchesPlainFileAccessUnderRandomUse)
{
    const test::ScratchDirectory dir;
    const std::string path = dir.File("data");
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    ASSERT_TRUE(fd.Valid());
    BufferedFile file(fd.Get());
    Model model;

    std::mt19937 random(1);
    // Sizes from a few bytes (headers) to more than the buffer holds.
    std::uniform_int_distribution<std::size_t> smallSize(1, 64);
    std::uniform_int_distribution<std::size_t> largeSize(1, 3 << 20);
    for (int step = 0; step < 400; ++step) {
        const std::size_t size = random() % 4 == 0 ? largeSize(random) : smallSize(random);
        switch (random() % 4) {
        case 0:
        case 1: {
            std::vector<char> data(size);
            const auto seed = static_cast<unsigned>(random());
            for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 131);
            ASSERT_EQ(file.Write(data.data(), static_cast<sf_count_t>(size)), static_cast<sf_count_t>(size));
            model.Write(data);
            break;
        }
        case 2: {
            std::vector<char> data(size);
            const sf_count_t got = file.Read(data.data(), static_cast<sf_count_t>(size));
            data.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
            ASSERT_EQ(data, model.Read(size)) << "step " << step;
            break;
        }
        default: {
            const std::size_t target = random() % (model.Length() + 100);
            const int whence = static_cast<int>(random() % 3);
            const sf_count_t offset = whence == SEEK_SET   ? static_cast<sf_count_t>(target)
                                      : whence == SEEK_CUR ? static_cast<sf_count_t>(target) -
                                                                 static_cast<sf_count_t>(model.Position())
                                                           : static_cast<sf_count_t>(target) -
                                                                 static_cast<sf_count_t>(model.Length());
            ASSERT_EQ(file.Seek(offset, whence), static_cast<sf_count_t>(target));
            model.Seek(target);
            break;
        }
        }
        ASSERT_EQ(file.Tell(), static_cast<sf_count_t>(model.Position()));
        ASSERT_EQ(file.Length(), static_cast<sf_count_t>(model.Length()));
    }
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(file.Error(), 0);
    EXPECT_TRUE(test::ReadFile(path) == model.Contents());
}

// How libsndfile writes and reads a long file: a header, the samples in
// pieces of a block, the header again at the end; then the whole back in
// pieces of another size. The buffer grows and room is asked for ahead on
// the way, and nothing may be lost or moved where either happens.
TEST(BufferedFile, KeepsEveryByteOfALongFileWrittenAndReadInPieces)
{
    const test::ScratchDirectory dir;
    const std::string path = dir.File("long");
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    ASSERT_TRUE(fd.Valid());
    constexpr std::size_t kHeader = 44;
    constexpr std::size_t kBytes = std::size_t{20} << 20;  // past the size at which the buffer grows
    std::vector<char> expected(kHeader + kBytes);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>(i * 7 + i / 4096);
    {
        BufferedFile file(fd.Get());
        file.ExpectLength(static_cast<off_t>(expected.size()));
        const std::vector<char> provisional(kHeader, 'x');
        ASSERT_EQ(file.Write(provisional.data(), kHeader), static_cast<sf_count_t>(kHeader));
        for (std::size_t at = kHeader; at < expected.size();) {
            const std::size_t piece = std::min<std::size_t>(131072 + 17, expected.size() - at);
            ASSERT_EQ(file.Write(expected.data() + at, static_cast<sf_count_t>(piece)), static_cast<sf_count_t>(piece));
            at += piece;
        }
        ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
        ASSERT_EQ(file.Write(expected.data(), kHeader), static_cast<sf_count_t>(kHeader));
        ASSERT_TRUE(file.Flush());
        EXPECT_EQ(file.Error(), 0);
    }
    EXPECT_TRUE(test::ReadFile(path) == std::string(expected.begin(), expected.end()));

    BufferedFile file(fd.Get());
    ASSERT_EQ(file.Length(), static_cast<sf_count_t>(expected.size()));
    std::vector<char> back(expected.size());
    for (std::size_t at = 0; at < back.size();) {
        const std::size_t piece = std::min<std::size_t>(at == 0 ? kHeader : 262144 + 3, back.size() - at);
        ASSERT_EQ(file.Read(back.data() + at, static_cast<sf_count_t>(piece)), static_cast<sf_count_t>(piece));
        at += piece;
    }
    EXPECT_TRUE(back == expected);
}

// A length a damaged header overstates: the room asked for past what was
// written must neither lengthen the file nor stay taken once it is done.
TEST(BufferedFile, GivesBackTheRoomOfAnOverstatedLength)
{
    const test::ScratchDirectory dir;
    const std::string path = dir.File("short");
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    ASSERT_TRUE(fd.Valid());
    constexpr std::size_t kWritten = std::size_t{1} << 20;
    const std::vector<char> data(kWritten, 'a');
    BufferedFile file(fd.Get());
    file.ExpectLength(off_t{64} << 20);
    ASSERT_EQ(file.Write(data.data(), kWritten), static_cast<sf_count_t>(kWritten));
    ASSERT_TRUE(file.Flush());
    struct stat status {};
    ASSERT_EQ(::fstat(fd.Get(), &status), 0);
    EXPECT_EQ(status.st_size, static_cast<off_t>(kWritten));

    file.ReleaseUnwritten();
    ASSERT_EQ(::fstat(fd.Get(), &status), 0);
    EXPECT_EQ(status.st_size, static_cast<off_t>(kWritten));
    EXPECT_LE(status.st_blocks * 512, static_cast<blkcnt_t>(2 * kWritten)) << "room left taken past the end";
    EXPECT_TRUE(test::ReadFile(path) == std::string(data.begin(), data.end()));
}

} // namespace
} // namespace sorvanta::host
