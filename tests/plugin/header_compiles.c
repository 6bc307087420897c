/* A host written in C includes the interface as it stands. */
#include "include/sorvanta.h"

/* Every export, taken with the types a C host sees. */
struct Exports {
    int (SORVANTA_CALL *plugInInfo)(PlugInInfoRecord *);
    int (SORVANTA_CALL *initialize)(const char *, const char *, SorvantaKey, EffectSettings **);
    int (SORVANTA_CALL *initializeXml)(struct XmlNode *, EffectSettings **);
    int (SORVANTA_CALL *loadPreset)(const char *, const char *, SorvantaKey, EffectSettings *);
    int (SORVANTA_CALL *savePreset)(const char *, const char *, SorvantaKey, const EffectSettings *);
    int (SORVANTA_CALL *savePresetXml)(struct XmlNode *, const EffectSettings *);
    int (SORVANTA_CALL *copySettings)(EffectSettings **, const EffectSettings *);
    int (SORVANTA_CALL *free)(EffectSettings *);
    int (SORVANTA_CALL *setStreamCallBack)(StreamCallback, void *, EffectSettings *);
    int (SORVANTA_CALL *openStream)(EffectSettings *, const struct tWAVEFORMATEX *);
    int (SORVANTA_CALL *closeStream)(EffectSettings *);
    uint32_t (SORVANTA_CALL *processStream)(SampleBlock *, EffectSettings *);
};

const struct Exports sorvanta_exports_as_c = {
    PlugInInfo, Initialize, InitializeXml, LoadPreset, SavePreset, SavePresetXml, CopySettings, Free, SetStreamCallBack, OpenStream, CloseStream, ProcessStream,
};

/* The root keys are constant expressions of the handle type. */
static const SorvantaKey sorvanta_current_user = SORVANTA_KEY_CURRENT_USER;
const SorvantaKey *sorvanta_root_key_as_c = &sorvanta_current_user;
