// The buffered file under libsndfile: any mix of reads, writes and seeks
// must leave the file, and return, exactly what plain positioned I/O on
// an in-memory copy would.
#include <gtest/gtest.h>
#include <fcntl.h>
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

} // namespace
} // namespace sorvanta::host
