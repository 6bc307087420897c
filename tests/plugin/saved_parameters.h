// Seeing a record's parameters from outside, as a host can: save them into
// a node tree of the host's own and read the four values back.
#pragma once

#include <array>
#include <cstdint>

#include "include/sorvanta.h"

namespace sorvanta::testing {

// DryOut, ExVol, Delay, FacFading as stored (percent, percent, the 32 bits
// of the signed milliseconds, percent).
using StoredParameters = std::array<std::uint32_t, 4>;

StoredParameters SavedParameters(const EffectSettings* settings);

// A record that a creating export made for the test, freed at scope end.
struct OwnedRecord {
    EffectSettings* settings = nullptr;

    OwnedRecord() = default;
    OwnedRecord(const OwnedRecord&) = delete;
    OwnedRecord& operator=(const OwnedRecord&) = delete;
    ~OwnedRecord();
};

} // namespace sorvanta::testing
