/*
 * Redraws a percentage in place on one terminal line, sending text to the sink when the whole
 * percent has changed and, after the first draw, the redraw interval has passed.
 */
#include "host/cli/progress_line.h"

#include <algorithm>
#include <utility>

namespace sorvanta::host {

ProgressLine::ProgressLine(std::string label, std::uint64_t totalFrames, Sink sink, Clock clock)
    : label_(std::move(label)), totalFrames_(totalFrames), sink_(std::move(sink)), clock_(std::move(clock))
{
}

void ProgressLine::Update(std::uint64_t framesDone)
{
    if (totalFrames_ == 0) return;
    // The cap holds an overshooting count at 100, and the division rounds down: 450 of 1200 frames
    // gives 37.
    const int percent = static_cast<int>(std::min<std::uint64_t>(framesDone, totalFrames_) * 100 / totalFrames_);
    if (percent == shownPercent_) return;
    const auto now = clock_();
    if (drawn_ && now - lastDraw_ < kRedrawInterval) return;

    const std::string text = label_ + std::to_string(percent) + "%";
    // Padding covers what a longer earlier text left behind.
    std::string line = "\r" + text;
    if (text.size() < shownWidth_) line.append(shownWidth_ - text.size(), ' ');
    sink_(line);
    drawn_ = true;
    shownPercent_ = percent;
    shownWidth_ = std::max(shownWidth_, text.size());
    lastDraw_ = now;
}

void ProgressLine::Clear()
{
    if (!drawn_) return;
    sink_("\r" + std::string(shownWidth_, ' ') + "\r");
    drawn_ = false;
    // No percentage equals -1, so a later Update can draw the same value again.
    shownPercent_ = -1;
}

} // namespace sorvanta::host
