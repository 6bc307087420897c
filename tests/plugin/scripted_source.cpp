/*
 * Plays the host's side of a pull: each call is recorded, then served from the prepared samples,
 * with a script able to change the number reported.
 */
#include "tests/plugin/scripted_source.h"

#include <algorithm>

namespace sorvanta::testing {

ScriptedSource::ScriptedSource(std::vector<double> left, std::vector<double> right)
    : left_(std::move(left)), right_(std::move(right))
{
    // Recording a pull must not allocate while an allocation-free loop is
    // being watched.
    pulls_.reserve(256);
}

std::uint32_t SORVANTA_CALL ScriptedSource::Callback(void* data, SampleBlock* block)
{
    auto& self = *static_cast<ScriptedSource*>(data);
    self.pulls_.push_back({block, block->count, block->left, block->right});

    std::uint32_t reported = block->count;
    if (!self.script_.empty()) {
        reported = self.script_.front();
        self.script_.pop_front();
    }
    // Clamping next_ keeps the subtraction from wrapping below zero; once the input is used up,
    // pulls deliver 0.
    const std::size_t available = self.left_.size() - std::min(self.next_, self.left_.size());
    const auto written = static_cast<std::uint32_t>(std::min<std::size_t>({reported, block->count, available}));
    for (std::uint32_t i = 0; i < written; ++i) {
        block->left[i] = self.left_[self.next_ + i];
        if (block->right != nullptr) block->right[i] = self.right_[self.next_ + i];
    }
    self.next_ += written;
    // Asked for 64, a scripted 10 writes and returns 10, while a scripted 70 writes 64 and returns
    // 70.
    return reported > block->count ? reported : written;
}

HostBlock::HostBlock(std::uint32_t count, bool stereo, double fill)
    : left(count, fill), right(stereo ? count : 0, fill),
      block{count, left.data(), stereo ? right.data() : nullptr}
{
}

} // namespace sorvanta::testing
