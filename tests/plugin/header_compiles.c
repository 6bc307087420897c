/* A host written in C includes the interface as it stands. */
#include "include/sorvanta.h"

/* Every export, taken with the types a C host sees. */
struct Exports {
    int (SORVANTA_CALL *plugInInfo)(PlugInInfoRecord *);
    int (SORVANTA_CALL *initialize)(const char *, const char *, SorvantaKey, EffectSettings **);
    int (SORVANTA_CALL *copySettings)(EffectSettings **, const EffectSettings *);
    int (SORVANTA_CALL *free)(EffectSettings *);
    int (SORVANTA_CALL *setStreamCallBack)(StreamCallback, void *, EffectSettings *);
    int (SORVANTA_CALL *openStream)(EffectSettings *, const struct tWAVEFORMATEX *);
    int (SORVANTA_CALL *closeStream)(EffectSettings *);
    uint32_t (SORVANTA_CALL *processStream)(SampleBlock *, EffectSettings *);
};

const struct Exports sorvanta_exports_as_c = {
    PlugInInfo, Initialize, CopySettings, Free, SetStreamCallBack, OpenStream, CloseStream, ProcessStream,
};
