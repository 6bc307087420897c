// A one-line percentage on a terminal, rewritten in place with "\r" at
// most a few times a second and erased when done.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace sorvanta::host {

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Sink = std::function<void(const std::string& text)>;

    // Interval between redraws: often enough to look alive, rarely enough
    // to cost nothing.
    static constexpr std::chrono::milliseconds kRedrawInterval{250};

    ProgressLine(std::string label, std::uint64_t totalFrames, Sink sink,
                 Clock clock = [] { return std::chrono::steady_clock::now(); });
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Update(std::uint64_t framesDone);

    // Erases the line, if one is showing, so the next message starts clean.
    void Clear();

private:
    std::string label_;
    std::uint64_t totalFrames_;
    Sink sink_;
    Clock clock_;
    bool drawn_ = false;
    int shownPercent_ = -1;
    std::size_t shownWidth_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace sorvanta::host
