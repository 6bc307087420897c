// The records shared with the host have fixed 32-bit layouts. A host reads
// them by offset, so the Windows build refuses to compile if one moves.
#include <cstddef>

#include "include/sorvanta.h"

#if defined(_WIN32) && !defined(_WIN64)
#include <windows.h>

static_assert(sizeof(PlugInInfoRecord) == 24, "PlugInInfoRecord is 24 bytes");
static_assert(offsetof(PlugInInfoRecord, size) == 0);
static_assert(offsetof(PlugInInfoRecord, reserved) == 4);
static_assert(offsetof(PlugInInfoRecord, name) == 8);
static_assert(offsetof(PlugInInfoRecord, maker) == 12);
static_assert(offsetof(PlugInInfoRecord, version) == 16);
static_assert(offsetof(PlugInInfoRecord, unused) == 20);

static_assert(sizeof(SampleBlock) == 12, "SampleBlock is 12 bytes");
static_assert(offsetof(SampleBlock, count) == 0);
static_assert(offsetof(SampleBlock, left) == 4);
static_assert(offsetof(SampleBlock, right) == 8);

// The two fields a stream reads from the host's wave format.
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, nChannels) == 2);
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
#endif
