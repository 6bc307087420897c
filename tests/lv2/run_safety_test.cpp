// run() through lilv under a watch on the heap and on mutexes, and under the
// kernel's strict secure computing mode: block sizes
// from 1 to 8192 frames, controls changed between blocks and inside them
// (a host block split into several run() calls), and held controls exact.
#include <gtest/gtest.h>

#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "tests/lv2/allocation_hook.h"
#include "tests/lv2/bundle_under_test.h"
#include "dsp/delay_length.h"
#include "dsp/mix.h"
#include "tests/support/noise.h"

namespace sorvanta::testing {
namespace {

using lv2::kDelayPort;
using lv2::kDryOutPort;
using lv2::kExVolPort;
using lv2::kLeftIn;
using lv2::kLeftOut;
using lv2::kRightIn;
using lv2::kRightOut;

struct ControlValues {
    float dryOut, exVol, delay;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// What a host might set, in turn: every range end, Delay 0 and its
// neighbours, and values the plug-in must clamp or ignore.
const ControlValues kChanges[] = {
    {100, 80, 6},   {90, 70, -12}, {100, 80, 0},     {0, 100, 250},   {100, 0, -250},     {50, 50, 1},
    {50, 50, -1},   {100, 80, 0},  {kNaN, kNaN, kNaN}, {1e30f, -1e30f, kInfinity}, {-kInfinity, 33.5f, -kInfinity},
    {100, 80, 137},
};

void FillInputs(BundleInstance& instance)
{
    const std::vector<double> noise = Noise(2 * BundleInstance::kMaxFrames, 7);
    for (std::uint32_t i = 0; i < BundleInstance::kMaxFrames; ++i) {
        instance.Audio(kLeftIn)[i] = static_cast<float>(noise[2 * i]);
        instance.Audio(kRightIn)[i] = static_cast<float>(noise[2 * i + 1]);
    }
}

void Set(BundleInstance& instance, const ControlValues& values)
{
    instance.Control(kDryOutPort) = values.dryOut;
    instance.Control(kExVolPort) = values.exVol;
    instance.Control(kDelayPort) = values.delay;
}

// Runs frames [from, to) of the instance's buffers in one run() call.
void RunPart(BundleInstance& instance, std::uint32_t from, std::uint32_t to)
{
    for (const lv2::PortIndex port : {kLeftIn, kRightIn, kLeftOut, kRightOut}) {
        instance.Connect(port, instance.Audio(port).data() + from);
    }
    instance.Run(to - from);
}

// Every block size from 1 to kMaxFrames, the settings changed before each
// block and before each of the three run() calls it is split into (the
// first call may be empty).
void DriveThroughEveryBlockSize(BundleInstance& instance)
{
    std::size_t change = 0;
    for (std::uint32_t frames = 1; frames <= BundleInstance::kMaxFrames; ++frames) {
        Set(instance, kChanges[change++ % std::size(kChanges)]);
        RunPart(instance, 0, frames);
        const std::uint32_t third = frames / 3;
        for (const auto& [from, to] : {std::pair{0u, third}, {third, 2 * third}, {2 * third, frames}}) {
            Set(instance, kChanges[change++ % std::size(kChanges)]);
            RunPart(instance, from, to);
        }
    }
}

TEST(Lv2RunSafety, RunAllocatesAndLocksNothingAtAnyBlockSizeOrControlChange)
{
    for (const double rate : {44100.0, 768000.0}) {
        SCOPED_TRACE(::testing::Message() << rate << " Hz");
        BundleInstance instance(rate);
        ASSERT_TRUE(instance.Ready());
        FillInputs(instance);
        ForbiddenCalls seen;
        {
            const ForbiddenCallWatch watch;
            DriveThroughEveryBlockSize(instance);
            seen = watch.Seen();
        }
        EXPECT_EQ(seen.allocations, 0u) << "heap calls inside run() or connect_port()";
        EXPECT_EQ(seen.locks, 0u) << "mutex locks inside run() or connect_port()";
        for (std::uint32_t i = 0; i < BundleInstance::kMaxFrames; ++i) {
            ASSERT_TRUE(std::isfinite(instance.Audio(kLeftOut)[i]) && std::isfinite(instance.Audio(kRightOut)[i]))
                << "frame " << i;
        }
    }
    if (!ForbiddenCallWatch::CountsLocks()) GTEST_LOG_(INFO) << "locks are not counted under a sanitizer";
}

// The same drive in a child process under the kernel's strict secure
// computing mode, which kills it at any system call but read, write and
// exit: it must come to its own end.
TEST(Lv2RunSafety, RunMakesNoSystemCall)
{
    BundleInstance instance(48000);
    ASSERT_TRUE(instance.Ready());
    FillInputs(instance);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0) syscall(SYS_exit, 2);
        DriveThroughEveryBlockSize(instance);
        syscall(SYS_exit, 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "strict mode is not available";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "run() made a system call (the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
        << ")";
}

// The watch must see what it is meant to catch, or its silence above
// proves nothing.
TEST(Lv2RunSafety, TheWatchSeesAllocationsAndLocks)
{
    ForbiddenCalls seen;
    {
        // instantiate() allocates inside the plug-in: the watch reaches
        // into the loaded object.
        const ForbiddenCallWatch watch;
        const BundleInstance instance(48000);
        seen = watch.Seen();
    }
    EXPECT_GT(seen.allocations, 0u) << "the plug-in's own allocations went unseen";
    {
        const ForbiddenCallWatch watch;
        std::vector<int> grown(1000);
        grown.push_back(1);
        if (ForbiddenCallWatch::CountsLocks()) {
            pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
            pthread_mutex_lock(&mutex);
            pthread_mutex_unlock(&mutex);
        }
        seen = watch.Seen();
    }
    EXPECT_GT(seen.allocations, 0u);
    if (ForbiddenCallWatch::CountsLocks()) {
        EXPECT_EQ(seen.locks, 1u);
    }
}

// At 1 kHz a millisecond is a sample and the glide 10 frames: an impulse at
// frame 0 with Delay 5, the knob turned to 30 after two frames. The delayed
// channel (ExVol 100) brings the impulse at frame 5 only as the glide's
// fading old tap (weight 1 - 4/10 there), and in full at frame 30, as the
// new Delay says.
TEST(Lv2RunSafety, TheDelayFollowsTheKnobBetweenRuns)
{
    BundleInstance instance(1000);
    ASSERT_TRUE(instance.Ready());
    instance.Audio(kLeftIn)[0] = instance.Audio(kRightIn)[0] = 1.0f;
    Set(instance, {100, 100, 5});
    RunPart(instance, 0, 2);
    Set(instance, {100, 100, 30});
    RunPart(instance, 2, 40);
    for (std::uint32_t i = 1; i < 40; ++i) {
        const float expected = i == 5 ? static_cast<float>(1.0 - 0.4) : (i == 30 ? 1.0f : 0.0f);
        EXPECT_EQ(instance.Audio(kRightOut)[i], expected) << "frame " << i;
    }
}

// The mix over a fixed line, as a stream of the plug-in library runs it,
// on the float input made 64-bit and back.
std::vector<float> ReferenceOutput(const std::vector<float>& input, std::uint32_t rate, const ControlValues& c)
{
    const std::size_t frames = input.size() / 2;
    std::vector<double> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = input[2 * i];
        right[i] = input[2 * i + 1];
    }
    DelayLine line;
    const auto delay = static_cast<std::int32_t>(c.delay);
    EXPECT_TRUE(line.Init(0.0, DelayLengthSamples(rate, delay)));
    const std::atomic<double> dry{c.dryOut * 0.01};
    const std::atomic<double> ex{c.exVol * 0.01};
    const std::atomic<std::int32_t> delayControl{delay};
    MixStereo(left.data(), right.data(), static_cast<std::uint32_t>(frames), MixControls{dry, ex, delayControl}, line);
    std::vector<float> output(input.size());
    for (std::size_t i = 0; i < frames; ++i) {
        output[2 * i] = static_cast<float>(left[i]);
        output[2 * i + 1] = static_cast<float>(right[i]);
    }
    return output;
}

TEST(Lv2RunSafety, HeldControlsGiveTheStreamsMixAtEveryBlockSize)
{
    constexpr std::uint32_t kRate = 48000;
    constexpr std::size_t kFrames = 150000;
    const std::vector<double> noise = Noise(2 * kFrames, 3);
    const std::vector<float> input(noise.begin(), noise.end());
    for (const ControlValues& held : {ControlValues{100, 80, 6}, {90, 70, -12}, {100, 80, 0}, {25, 100, 250}}) {
        SCOPED_TRACE(::testing::Message() << "Delay " << held.delay);
        const std::vector<float> expected = ReferenceOutput(input, kRate, held);
        BundleInstance instance(kRate);
        ASSERT_TRUE(instance.Ready());
        Set(instance, held);
        std::mt19937 sizes(static_cast<unsigned>(held.delay + 1000));
        std::vector<float> output(input.size());
        for (std::size_t done = 0; done < kFrames;) {
            const auto frames = static_cast<std::uint32_t>(
                std::min<std::size_t>(kFrames - done, sizes() % BundleInstance::kMaxFrames + 1));
            for (std::uint32_t i = 0; i < frames; ++i) {
                instance.Audio(kLeftIn)[i] = input[2 * (done + i)];
                instance.Audio(kRightIn)[i] = input[2 * (done + i) + 1];
            }
            instance.Run(0); // an empty block changes nothing
            instance.Run(frames);
            for (std::uint32_t i = 0; i < frames; ++i) {
                output[2 * (done + i)] = instance.Audio(kLeftOut)[i];
                output[2 * (done + i) + 1] = instance.Audio(kRightOut)[i];
            }
            done += frames;
        }
        ASSERT_EQ(std::memcmp(output.data(), expected.data(), output.size() * sizeof(float)), 0);
    }
}

} // namespace
} // namespace sorvanta::testing
