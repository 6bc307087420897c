// A host's input function for tests: serves prepared samples and records
// every pull it is asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "include/sorvanta.h"

namespace sorvanta::testing {

struct Pull {
    const SampleBlock* block; // the descriptor the callback was handed
    std::uint32_t count;
    double* left;
    double* right;
};

class ScriptedSource {
public:
    // Stereo input, consumed front to back across pulls.
    ScriptedSource(std::vector<double> left, std::vector<double> right);

    // Per pull, the number to report delivered, taken in turn; when the
    // script runs out, pulls are served in full. A scripted number above the
    // asked count is reported as such (a misbehaving host) but only the
    // asked count is written.
    void ScriptDeliveries(std::vector<std::uint32_t> counts) { script_.assign(counts.begin(), counts.end()); }

    const std::vector<Pull>& Pulls() const { return pulls_; }

    static std::uint32_t SORVANTA_CALL Callback(void* data, SampleBlock* block);

private:
    std::vector<double> left_;
    std::vector<double> right_;
    std::size_t next_ = 0;
    std::deque<std::uint32_t> script_;
    std::vector<Pull> pulls_;
};

// A block over two host arrays of `count` samples each (right null for mono).
struct HostBlock {
    explicit HostBlock(std::uint32_t count, bool stereo = true, double fill = -99.0);
    std::vector<double> left;
    std::vector<double> right;
    SampleBlock block;
};

} // namespace sorvanta::testing
