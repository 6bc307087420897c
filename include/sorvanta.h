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

/* A registry key handle on Windows (HKEY). The native build has an
 * in-process registry of its own behind the same type: its keys live in
 * the plug-in for as long as the process runs. A null handle selects the
 * INI file store. */
typedef struct HKEY__ *SorvantaKey;

/* The predefined root keys, for hosts without the platform's headers. The
 * values are the platform's own (on Windows these are HKEY_CLASSES_ROOT and
 * so on); the native build's in-process registry knows the same ones. */
#define SORVANTA_KEY_VALUE(value) ((SorvantaKey)(intptr_t)(int32_t)(value))
#define SORVANTA_KEY_CLASSES_ROOT SORVANTA_KEY_VALUE(0x80000000u)
#define SORVANTA_KEY_CURRENT_USER SORVANTA_KEY_VALUE(0x80000001u)
#define SORVANTA_KEY_LOCAL_MACHINE SORVANTA_KEY_VALUE(0x80000002u)
#define SORVANTA_KEY_USERS SORVANTA_KEY_VALUE(0x80000003u)
#define SORVANTA_KEY_CURRENT_CONFIG SORVANTA_KEY_VALUE(0x80000005u)

/* An element of the host's preset tree (a node with children, attributes
 * and a name, in the layout that host and plug-in share). Opaque here: a
 * host that builds trees needs the shared layout, not this header. */
struct XmlNode;

/* A window handle (HWND) on Windows; the native build, which has no window
 * system, uses the same opaque type. */
typedef struct HWND__ *SorvantaWindow;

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

/* Presets
 *
 * A preset is the four parameters "DryOut", "ExVol", "Delay" and
 * "FacFading" (percent, percent, signed milliseconds, percent) as 32-bit
 * values in one of three stores, chosen by the arguments of each call.
 * Their meaning, defaults and ranges are in the parameter table,
 * sorvanta_parameters.h (C++).
 *
 *
 *   registry   parentKey not null (a predefined root key or an open key):
 *              one value per parameter, named after it, in the sub-key
 *              sectionOrSubKey (a path, "\\"-separated) under parentKey.
 *              Saved as REG_NONE holding the value's 4 bytes, least
 *              significant first. Loading ignores the stored type, so a
 *              REG_DWORD of that name reads as well; a value of fewer than
 *              4 bytes replaces only that many low-order bytes of the
 *              default, one of more bytes leaves the default. iniFile is
 *              ignored.
 *   INI file   parentKey null, iniFile not null: one key per parameter,
 *              named after it, in the section sectionOrSubKey of the file
 *              iniFile, holding the signed decimal text of the 32-bit value
 *              (4294967295 is saved as "-1", a Delay of -20 ms as "-20").
 *              Loading reads the text as the platform's profile-integer
 *              function does: white space, an optional sign, then decimal
 *              digits (or hexadecimal after "0x") up to the first other
 *              character, kept modulo 2 to the 32nd, so "-20" is the
 *              pattern of -20 and "12abc" is 12; one pair of quotes around
 *              the text is dropped, and an empty text gives the default.
 *              Saving creates the file, the section and
 *              the keys as needed. On Windows a file name without a
 *              directory means the Windows directory, as for every profile
 *              file; the native build takes it as an ordinary path.
 *   node       InitializeXml and SavePresetXml: one child of the node per
 *              parameter, named after it, whose attribute "Value" holds the
 *              signed decimal text, read back as atoi reads it. Saving
 *              appends missing children at the tail and adds a missing
 *              "Value", and leaves every other child and attribute alone. Children the plug-in adds carry the
 *              plug-in's destructor: destroy the tree before unloading it.
 *
 * Names match without regard to ASCII letter case, and the first match
 * wins. A store, section, sub-key, child or entry that is missing gives
 * the default of that parameter (so a missing store gives all defaults).
 * The record keeps percentages as factors (value x 0.01); saving
 * multiplies by 100 and truncates toward zero, so 29 loaded is saved as 28.
 *
 * Threads: the host's calling thread; file and registry input and output
 * happen in the call, so not on a thread that must not block. Every
 * argument but the record is used only during the call.
 */

/* Creates a record from a preset in the registry or an INI file section;
 * with all three store arguments null, from the creation defaults. A
 * parameter the store lacks takes its creation default (creationDefault in
 * sorvanta_parameters.h). Host thread, outside processing.
 * Allocates the record (and, while reading, temporarily). Returns 1 and
 * stores the record in *settings; 0 and a null *settings when memory runs
 * out. */
SORVANTA_API int SORVANTA_CALL Initialize(const char *iniFile, const char *sectionOrSubKey,
                                          SorvantaKey parentKey, EffectSettings **settings);

/* Creates a record from the node store of node; a null node gives the
 * creation defaults, as do missing children. Host thread, outside
 * processing. Allocates the record. Returns 1 and stores the record in
 * *settings; 0 and a null *settings when memory runs out. */
SORVANTA_API int SORVANTA_CALL InitializeXml(struct XmlNode *node, EffectSettings **settings);

/* Loads a preset from the registry or an INI file section into an
 * existing record. A parameter the store lacks takes its load default
 * (loadDefault in sorvanta_parameters.h), whatever the record held.
 * The delay line, callback and stream are left alone; a new Delay picks
 * the channel at once and sets the delay length at the next OpenStream.
 * Any host thread, also while ProcessStream runs on another: each of the
 * four fields is replaced whole, without a lock, though not all four as
 * one unit. Allocates only temporarily while reading the store. Returns
 * 1. */
SORVANTA_API int SORVANTA_CALL LoadPreset(const char *iniFile, const char *sectionOrSubKey,
                                          SorvantaKey parentKey, EffectSettings *settings);

/* Saves the record's parameters to the registry or an INI file section
 * (with all three store arguments null, nowhere). Any host thread; it only
 * reads the record, each field whole. Allocates only temporarily. Returns
 * 0 when the registry sub-key can be neither opened nor created (nothing
 * is written) or when a value could not be stored for lack of memory;
 * otherwise 1, also when the platform refused a single write (a file that
 * cannot be written, for example). */
SORVANTA_API int SORVANTA_CALL SavePreset(const char *iniFile, const char *sectionOrSubKey,
                                          SorvantaKey parentKey, const EffectSettings *settings);

/* Saves the record's parameters into the node store of node (a null node
 * saves nothing and returns 1). Any host thread; it only reads the record.
 * Allocates the children, attributes and texts it adds to the host's tree,
 * from the runtime heap that host and plug-in share. Returns 0 when memory
 * runs out (the values stored before stay), otherwise 1. */
SORVANTA_API int SORVANTA_CALL SavePresetXml(struct XmlNode *node, const EffectSettings *settings);

/* Creates a record holding the four parameters of source and no stream.
 * Host thread, outside processing of the copy (the source may be
 * streaming: it is only read, each field whole). Allocates. Returns 1; 0
 * and a null *copy when memory runs out. */
SORVANTA_API int SORVANTA_CALL CopySettings(EffectSettings **copy, const EffectSettings *source);

/* Destroys a record, releasing its delay line and, if a stream is still
 * open, its work block. Null is accepted. Host thread, never while any
 * other call or a settings window works on the record. Frees; no defined
 * result. */
SORVANTA_API int SORVANTA_CALL Free(EffectSettings *settings);

/* Stores the host's input function and its data; the next pull uses them.
 * Host thread; may be called while a stream is open, but not during a
 * ProcessStream call on the record. No allocation. Returns 1. */
SORVANTA_API int SORVANTA_CALL SetStreamCallBack(StreamCallback callback, void *callbackData,
                                                 EffectSettings *settings);

/* Opens (or reopens) a stream for a wave format, sizing the delay line from
 * the sample rate and the current Delay. Host thread, never during
 * ProcessStream or CloseStream on the record. Allocates. Returns 1, or 0
 * with the stream closed when the delay line or the work block cannot be
 * allocated. */
SORVANTA_API int SORVANTA_CALL OpenStream(EffectSettings *settings, const struct tWAVEFORMATEX *format);

/* Closes the stream and releases its work block. Host thread, never
 * during ProcessStream or OpenStream on the record. Frees; no allocation.
 * Returns 1. */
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

/* Creates the settings window: a hidden child dialog of parent (template
 * 8000, 196 x 83 dialog units) with sliders for DryOut, ExVol and Delay,
 * editing settings in place. The host places and shows it, and ends it by
 * destroying it or its parent; the window releases its own memory then.
 * Returns the window, or null when parent is null or no window could be
 * created. The native build has no window system: it creates nothing and
 * returns null.
 *
 * Runs on the calling thread, which then owns the window and must dispatch
 * its messages. Allocates. Opening the window rewrites DryOut and ExVol as
 * the whole percentages it shows; after each completed slider move it
 * writes all three fields (each one whole, never FacFading) and posts
 * WM_COMMAND to the parent with wParam 0x04000000 (notification code 0x0400,
 * control id 0) and lParam the settings window. settings must outlive the
 * window. */
SORVANTA_API SorvantaWindow SORVANTA_CALL CreateSettingsWindow(SorvantaWindow parent, EffectSettings *settings);

#ifdef __cplusplus
}
#endif

#endif /* SORVANTA_H */
