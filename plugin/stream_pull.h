// Pulling a block of input through the host's callback and mixing it: the
// plug-in's side of the pull contract, over the portable mix.
//
// The callback is never asked for more than kMaxPullSamples at once: a longer
// request is cut into consecutive pieces, each described by a SampleBlock of
// its own that points into the host's arrays. A piece that comes back short
// ends the request.
#pragma once

#include <cstdint>

#include "dsp/delay_line.h"
#include "dsp/mix.h"
#include "include/sorvanta.h"

namespace sorvanta {

constexpr std::uint32_t kMaxPullSamples = 4096; // per callback call

struct StreamInput {
    StreamCallback callback;
    void* callbackData;
    SampleBlock& workBlock; // its count records each pull's request
};

// Pulls block.count samples into the block's own arrays and mixes them in
// place. Returns how many samples were pulled and mixed, counted from the
// start of the arrays. A callback that claims more than it was asked for is
// taken as having delivered exactly the asked count. Runs on the processing
// thread: allocates nothing, takes no lock.
std::uint32_t PullAndProcess(SampleBlock& block, const StreamInput& input, const MixControls& controls,
                             DelayLine& line) noexcept;

} // namespace sorvanta
