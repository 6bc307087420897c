// How a batch expects its files to share the cores.
#include <gtest/gtest.h>

#include <cstddef>

#include "host/cli/batch_runner.h"

namespace sorvanta::host {
namespace {

TEST(JobsBeside, AsManyAsTheJobsButInALastRoundOfFewerFiles)
{
    struct Case {
        std::size_t index, count;
        unsigned jobs;
        unsigned beside;
    };
    for (const Case& c : {
             Case{0, 16, 15, 15},  // the first round fills every job
             Case{14, 16, 15, 15},
             Case{15, 16, 15, 1},  // the one file left runs alone
             Case{29, 30, 15, 15}, // whole rounds only
             Case{20, 23, 8, 7},   // a last round of seven
             Case{0, 3, 15, 3},    // fewer files than jobs: one round of them all
             Case{2, 3, 15, 3},
             Case{0, 1, 1, 1},
             Case{4, 5, 0, 1},     // no jobs asked: one at a time
         }) {
        EXPECT_EQ(JobsBeside(c.index, c.count, c.jobs), c.beside)
            << "file " << c.index << " of " << c.count << " at -j " << c.jobs;
    }
}

} // namespace
} // namespace sorvanta::host
