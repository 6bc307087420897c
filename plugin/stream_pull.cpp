#include "plugin/stream_pull.h"

#include <algorithm>

namespace sorvanta {
namespace {

// One pull: asks for `piece.count` samples and mixes what arrives.
std::uint32_t PullPiece(SampleBlock& piece, const StreamInput& input, const MixControls& controls,
                        DelayLine& line) noexcept
{
    // The callback may rewrite the descriptor it is handed; the arrays to
    // mix are the ones it was asked to fill.
    const std::uint32_t asked = piece.count;
    double* const left = piece.left;
    double* const right = piece.right;

    input.workBlock.count = asked;
    const std::uint32_t delivered = std::min(input.callback(input.callbackData, &piece), asked);
    if (delivered == 0) return 0;

    // A mono block passes through exactly as delivered.
    if (right != nullptr) MixStereo(left, right, delivered, controls, line);
    return delivered;
}

} // namespace

std::uint32_t PullAndProcess(SampleBlock& block, const StreamInput& input, const MixControls& controls,
                             DelayLine& line) noexcept
{
    const std::uint32_t total = block.count;
    if (total <= kMaxPullSamples) return PullPiece(block, input, controls, line);

    std::uint32_t done = 0;
    while (done < total) {
        const std::uint32_t count = std::min(total - done, kMaxPullSamples);
        SampleBlock piece{count, block.left + done, block.right != nullptr ? block.right + done : nullptr};
        const std::uint32_t delivered = PullPiece(piece, input, controls, line);
        done += delivered;
        if (delivered < count) break;
    }
    return done;
}

} // namespace sorvanta
