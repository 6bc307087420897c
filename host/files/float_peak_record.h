// libsndfile's float writer keeps, for the PEAK chunk of a float file,
// each channel's largest magnitude and the frame where it first occurs.
// It finds them in a scalar loop that compares every sample with the
// largest so far, one chain of dependent steps through the whole block:
// on a short file it costs more than the effect's mix. Samples written
// raw skip that loop, but then the chunk keeps its zeros.
//
// FloatPeakRecord mirrors the record libsndfile keeps and, for each
// block, finds with a vector pass the few frames that would move it, so
// that only those go through the float writer and the rest go raw. The
// chunk then ends up as libsndfile alone would have written it:
// - per block and channel, the largest magnitude (NaN never counts) and
//   the first frame holding it, taken when larger than the record;
// - a block whose first sample in a channel is NaN leaves that channel's
//   record as it was (libsndfile starts its search from that sample).
//   Such a block goes through the float writer whole: the frames shown
//   for the other channels would reach this one's record too.
#pragma once

#include <cstddef>
#include <vector>

namespace sorvanta::host {

class FloatPeakRecord {
public:
    explicit FloatPeakRecord(int channels);

    // How one block of interleaved samples must reach libsndfile; the
    // record then holds what libsndfile's will once it has.
    struct Passage {
        // Through the float writer, whole.
        bool whole = false;
        // Otherwise these frames, in order, each through the float writer
        // alone, and all others raw.
        const std::vector<std::size_t>* shown = nullptr;
    };
    Passage Plan(const float* interleaved, std::size_t frames);

private:
    std::size_t channels_;
    // libsndfile's record so far (it starts at zero).
    std::vector<float> largest_;
    std::vector<float> blockLargest_;
    std::vector<std::size_t> shown_;
};

// Each channel's largest magnitude in `frames` interleaved frames, NaN
// left out, into `largest` (one per channel; 0 when nothing is larger).
void LargestMagnitudes(const float* interleaved, std::size_t frames, std::size_t channels, float* largest);

} // namespace sorvanta::host
