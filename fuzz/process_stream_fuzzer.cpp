// A hostile host driving a stream: any wave format, any parameter values
// (NaN, infinities, delays far beyond any memory), requests of any size,
// callbacks that deliver nothing, less, exactly or more than asked and
// rewrite the descriptor they are handed, samples of any value, one array
// given as both channels, and reopening, closing and copying in between.
//
// Beyond the sanitizers' own checks: the callback is never asked for more
// than 4096 samples or for memory outside the host's arrays, the result
// counts exactly the samples pulled, samples past it are left as the
// callback left them, and every processed sample is the mix law's, to the
// bit (NaN matching NaN), a NaN or infinity leaving the delay line after
// one pass.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(_WIN32)
#include <windows.h> // the platform's wave format record, filled here from the input
#endif

#include "fuzz/fuzz_support.h"
#include "plugin/effect_settings.h"
#include "tests/support/reference_widener.h"

namespace {

using sorvanta::fuzzing::Check;
using sorvanta::testing::Controls;
using sorvanta::testing::ReferenceWidener;

constexpr std::uint32_t kMaxPull = 4096;
// The host's arrays are this long at most; a longer request is served until
// they end, then answered short, as a host with a smaller buffer would.
constexpr std::uint32_t kMaxArray = 3 * kMaxPull + 17;

bool SameSample(double got, double want)
{
    return (std::isnan(got) && std::isnan(want)) || std::memcmp(&got, &want, sizeof got) == 0;
}

// The host's side of one ProcessStream call.
struct Request {
    FuzzedDataProvider& data;
    double* arrayLeft;
    double* arrayRight; // null for a mono block
    std::uint32_t arrayLength;
    std::uint32_t pulled = 0;      // samples delivered into the arrays so far, front to back
    bool sawShortPull = false;
    std::vector<double> delivered{}; // left, right, ... as the callback wrote them

    static std::uint32_t SORVANTA_CALL Callback(void* context, SampleBlock* block)
    {
        auto& self = *static_cast<Request*>(context);
        Check(!self.sawShortPull);                 // a short pull ends the request
        Check(block->count <= kMaxPull);
        Check(block->left == self.arrayLeft + self.pulled);
        Check((block->right == nullptr) == (self.arrayRight == nullptr));
        if (block->right != nullptr) Check(block->right == self.arrayRight + self.pulled);

        const std::uint32_t asked = block->count;
        const std::uint32_t room = std::min(asked, self.arrayLength - self.pulled);
        const std::uint32_t written = self.data.ConsumeIntegralInRange<std::uint32_t>(0, room);
        for (std::uint32_t i = 0; i < written; ++i) {
            const double l = self.Sample();
            const double r = self.Sample();
            block->left[i] = l;
            if (block->right != nullptr) block->right[i] = r;
            // As the arrays hold them: one array given as both channels
            // keeps the right sample.
            self.delivered.push_back(block->left[i]);
            self.delivered.push_back(block->right != nullptr ? block->right[i] : r);
        }
        // What the callback claims: mostly the truth, sometimes more than
        // it was asked for (which counts as the asked number); and now and
        // then it scribbles over the descriptor on its way out.
        std::uint32_t claimed = written;
        if (written == asked && self.data.ConsumeBool()) {
            claimed = std::max(asked, self.data.ConsumeIntegral<std::uint32_t>());
        }
        if (self.data.ConsumeBool()) {
            block->count = self.data.ConsumeIntegral<std::uint32_t>();
            block->left = nullptr;
            block->right = nullptr;
        }
        self.pulled += written;
        if (written < asked) self.sawShortPull = true;
        return claimed;
    }

    double Sample()
    {
        // Mostly ordinary levels; now and then any 64-bit pattern at all.
        if (data.ConsumeBool()) return data.ConsumeFloatingPointInRange<double>(-1.0, 1.0);
        return data.ConsumeFloatingPoint<double>();
    }
};

// Natively the sanitizer's allocator refuses delay lines above 32 MiB
// (sanitizer_defaults.cpp). The replay programs of the Windows build have
// no such allocator, and a 32-bit process there can hold lines of up to
// 2 GiB that take a second each to clear, so they skip opening those;
// longer ones, which the plug-in refuses itself, still go through.
bool ServedDelayLength(std::uint32_t slots)
{
#if defined(SORVANTA_FUZZ_REPLAY)
    constexpr std::uint32_t kClearedQuickly = (32u << 20) / sizeof(double);
    constexpr std::uint32_t kRefusedByThePlugin = 0x7FFFFFFFu / sizeof(double);
    return slots <= kClearedQuickly || slots > kRefusedByThePlugin;
#else
    (void)slots;
    return true;
#endif
}

double AnyFactor(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0: return data.ConsumeIntegralInRange<std::uint32_t>(0, 300) * 0.01;
    case 1: return data.ConsumeFloatingPoint<double>();
    case 2: return data.ConsumeBool() ? NAN : (data.ConsumeBool() ? INFINITY : -INFINITY);
    default: return data.ConsumeIntegral<std::uint32_t>() * 0.01;
    }
}

std::int32_t AnyDelay(FuzzedDataProvider& data)
{
    return data.ConsumeBool() ? data.ConsumeIntegralInRange<std::int32_t>(-300, 300)
                              : data.ConsumeIntegral<std::int32_t>();
}

struct Freer {
    void operator()(EffectSettings* s) const { Free(s); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    EffectSettings* raw = nullptr;
    Check(Initialize(nullptr, nullptr, nullptr, &raw) == 1);
    std::unique_ptr<EffectSettings, Freer> settings(raw);

    // The model of the open stream; empty while closed.
    std::optional<ReferenceWidener> model;
    bool open = false;
    bool callbackSet = false;

    for (int step = 0; step < 48 && data.remaining_bytes() > 0; ++step) {
        switch (data.ConsumeIntegralInRange(0, 7)) {
        case 0: { // open or reopen
            WAVEFORMATEX format{};
            format.nChannels = data.ConsumeBool() ? 2 : data.ConsumeIntegral<std::uint16_t>();
            format.nSamplesPerSec = data.ConsumeBool() ? 44100 : data.ConsumeIntegral<std::uint32_t>();
            const std::int32_t delay = settings->Delay.load();
            const std::uint64_t magnitude =
                delay < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(delay))
                          : static_cast<std::uint64_t>(delay);
            const auto length = static_cast<std::uint32_t>(format.nSamplesPerSec * magnitude / 1000);
            if (!ServedDelayLength(length)) break;
            open = OpenStream(settings.get(), &format) == 1;
            model.reset();
            if (open) model.emplace(length);
            break;
        }
        case 1:
            CloseStream(settings.get());
            open = false;
            model.reset();
            break;
        case 2: settings->DryOut = AnyFactor(data); break;
        case 3: settings->ExVol = AnyFactor(data); break;
        case 4: settings->Delay = AnyDelay(data); break;
        case 5: {
            EffectSettings* copy = nullptr;
            Check(CopySettings(&copy, settings.get()) == 1);
            Free(copy);
            break;
        }
        case 6: callbackSet = data.ConsumeBool(); break;
        default: {
            // Mono, stereo, or one array given as both channels.
            const int layout = data.ConsumeIntegralInRange(0, 2);
            const bool stereo = layout != 0;
            const bool aliased = layout == 2;
            const std::uint32_t count = data.ConsumeBool() ? data.ConsumeIntegralInRange<std::uint32_t>(0, kMaxArray)
                                                           : data.ConsumeIntegral<std::uint32_t>();
            const std::uint32_t arrayLength = std::min(count, kMaxArray);
            // Host arrays of exactly the served length, so any access past
            // them is the sanitizer's to see; the mark shows what was not
            // processed.
            auto hostLeft = std::make_unique<double[]>(arrayLength);
            auto ownRight = std::make_unique<double[]>(stereo && !aliased ? arrayLength : 0);
            double* const hostRight = !stereo ? nullptr : aliased ? hostLeft.get() : ownRight.get();
            std::fill_n(hostLeft.get(), arrayLength, -7.0);
            if (stereo) std::fill_n(hostRight, arrayLength, -7.0);
            Request request{data, hostLeft.get(), hostRight, arrayLength};
            SetStreamCallBack(callbackSet ? &Request::Callback : nullptr, &request, settings.get());
            SampleBlock block{count, hostLeft.get(), hostRight};

            const Controls controls{settings->DryOut.load(), settings->ExVol.load(), settings->Delay.load()};
            const std::uint32_t done = ProcessStream(&block, settings.get());

            if (!open || !callbackSet) {
                Check(done == 0 && request.delivered.empty());
                break;
            }
            Check(done == request.pulled);
            for (std::uint32_t i = done; i < arrayLength; ++i) {
                Check(hostLeft[i] == -7.0 && (hostRight == nullptr || hostRight[i] == -7.0));
            }
            for (std::uint32_t i = 0; i < done; ++i) {
                double l = request.delivered[2 * i];
                double r = request.delivered[2 * i + 1];
                if (!stereo) {
                    Check(SameSample(hostLeft[i], l));
                    continue;
                }
                if (!model) continue;
                const double shared = l;
                model->Mix(l, r, controls);
                if (aliased) {
                    // Each sample is read whole, then the delayed channel and
                    // after it the dry one written; with Delay 0 the right
                    // half reads what the left half wrote.
                    const double dryOut = controls.dryOut;
                    const double want = controls.delay > 0 ? l : controls.delay < 0 ? r : shared * dryOut * dryOut;
                    Check(SameSample(hostLeft[i], want));
                    continue;
                }
                Check(SameSample(hostLeft[i], l));
                Check(SameSample(hostRight[i], r));
            }
            break;
        }
        }
    }
    if (data.ConsumeBool()) CloseStream(settings.get()); // Free must release an open stream too
    return 0;
}
