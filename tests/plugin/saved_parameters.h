// Seeing a record's parameters from outside, as a host can: save them into
// a node tree of the host's own and read the four values back.
#pragma once

#include <array>
#include <cstdint>

#include "include/sorvanta.h"
#include "include/sorvanta_parameters.h"

namespace sorvanta::testing {

// The parameters as stored, in the table's order (DryOut, ExVol, Delay,
// FacFading: percent, percent, the 32 bits of the signed milliseconds,
// percent).
using StoredParameters = std::array<std::uint32_t, kParameterCount>;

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
