/*
 * Sorvanta: the plug-in's interface to its host.
 *
 * Plain C, so that a host written in any language can declare the exports.
 * Every export uses the C calling convention (the caller removes the
 * arguments) and an undecorated name. The records below are shared with the
 * host in memory; on the 32-bit Windows build their sizes and offsets are
 * fixed (see the notes on each) and checked at compile time.
 *
 * Threads: unless a function says otherwise, the host serialises all calls
 * on one effect record. ProcessStream may run on any one host thread at a
 * time; the parameters it reads may be changed concurrently by the settings
 * window or LoadPreset.
 */
#ifndef SORVANTA_H
#define SORVANTA_H

#include <stdint.h>

#if defined(_WIN32)
#define SORVANTA_CALL __cdecl
#else
#define SORVANTA_CALL
#endif

#if defined(SORVANTA_BUILDING_PLUGIN)
#if defined(_WIN32)
/* Exports are named by the module definition file. */
#define SORVANTA_API
#else
#define SORVANTA_API __attribute__((visibility("default")))
#endif
#else
#define SORVANTA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One effect instance. Opaque to the host: it only passes the pointer back. */
typedef struct EffectSettings EffectSettings;

/* A registry key handle on Windows; the native build's stand-in uses the
 * same opaque type. A null handle selects the INI file store. */
typedef struct HKEY__ *SorvantaKey;

/* What PlugInInfo fills in. 24 bytes, 32-bit pointers on the Windows build;
 * the native build's record is wider by its pointers. */
typedef struct PlugInInfoRecord {
    uint32_t size;        /* offset 0: the host sets sizeof(PlugInInfoRecord) */
    uint32_t reserved;    /* offset 4: set to 0 */
    const char *name;     /* offset 8: "Sorvanta", static, never freed */
    const char *maker;    /* offset 12: "Quorlith", static, never freed */
    uint32_t version;     /* offset 16: 0x00030000 */
    uint32_t unused;      /* offset 20: left as the host set it */
} PlugInInfoRecord;

/* A block of samples: separate arrays of 64-bit floats per channel, owned by
 * the host. 12 bytes on the Windows build. */
typedef struct SampleBlock {
    uint32_t count;  /* offset 0: samples per channel */
    double *left;    /* offset 4: first channel */
    double *right;   /* offset 8: second channel; null for a mono block */
} SampleBlock;

/* The host's input function. Fills at most block->count samples from index 0
 * of block->left (and block->right when not null) and returns how many it
 * wrote; 0 means it has none. Called from inside ProcessStream, on the
 * thread that called ProcessStream. */
typedef uint32_t (SORVANTA_CALL *StreamCallback)(void *callbackData, SampleBlock *block);

#if defined(_WIN32)
struct tWAVEFORMATEX; /* the platform's own record, from its audio headers */
#else
/* The native build has no platform audio headers: the same record, byte for
 * byte (18 bytes, no padding). OpenStream reads nSamplesPerSec and
 * nChannels only. */
#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
} WAVEFORMATEX;
#pragma pack(pop)
#endif

/* Describes the plug-in. Any thread, any time, no allocation. Returns 1 when
 * filled, 0 (writing nothing) when info->size is not sizeof(PlugInInfoRecord)
 * (24 on the Windows build). */
SORVANTA_API int SORVANTA_CALL PlugInInfo(PlugInInfoRecord *info);

/* Creates a record from a preset in the registry (parentKey not null) or an
 * INI file section (parentKey null, iniFile not null); with all three null,
 * from the built-in defaults. Allocates. Returns 1 and stores the record in
 * *settings; 0 and a null *settings when memory runs out. */
SORVANTA_API int SORVANTA_CALL Initialize(const char *iniFile, const char *sectionOrSubKey,
                                          SorvantaKey parentKey, EffectSettings **settings);

/* Creates a record holding the four parameters of source and no stream.
 * Allocates. Returns 1; 0 and a null *copy when memory runs out. */
SORVANTA_API int SORVANTA_CALL CopySettings(EffectSettings **copy, const EffectSettings *source);

/* Destroys a record, releasing its delay line and, if a stream is still
 * open, its work block. Null is accepted. Frees; no defined result. */
SORVANTA_API int SORVANTA_CALL Free(EffectSettings *settings);

/* Stores the host's input function and its data; the next pull uses them.
 * May be called while a stream is open. No allocation. Returns 1. */
SORVANTA_API int SORVANTA_CALL SetStreamCallBack(StreamCallback callback, void *callbackData,
                                                 EffectSettings *settings);

/* Opens (or reopens) a stream for a wave format, sizing the delay line from
 * the sample rate and the current Delay. Allocates. Returns 1, or 0 with the
 * stream closed when the delay line or the work block cannot be allocated. */
SORVANTA_API int SORVANTA_CALL OpenStream(EffectSettings *settings, const struct tWAVEFORMATEX *format);

/* Closes the stream and releases its work block. Frees. Returns 1. */
SORVANTA_API int SORVANTA_CALL CloseStream(EffectSettings *settings);

/* Pulls block->count samples through the callback, at most 4096 per pull,
 * into the host's arrays and processes them in place. Returns the number of
 * samples pulled and processed; a short pull ends the call. Returns 0 and
 * calls nothing when no stream is open or no callback is set. Runs on the
 * host's processing thread; allocates nothing and takes no lock.
 *
 * block->left and block->right may be the same array, or overlap: the
 * result is then that of processing the samples one at a time in index
 * order, each reading both its inputs before writing, first the channel
 * that carries the delayed signal and then the other (with Delay 0 left is
 * scaled and written before right is read). One array given as both
 * channels thus ends up holding the dry mono sum, m * DryOut; with Delay 0,
 * each sample scaled by DryOut twice.
 *
 * A NaN or infinite input sample reaches the delayed channel once, |Delay|
 * ms later, and leaves no trace in the delay line after that. */
SORVANTA_API uint32_t SORVANTA_CALL ProcessStream(SampleBlock *block, EffectSettings *settings);

#ifdef __cplusplus
}
#endif

#endif /* SORVANTA_H */
