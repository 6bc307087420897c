/*
 * Sorvanta: the plug-in's exports, listed once.
 *
 * SORVANTA_EXPORTS(X) expands X(result, name, parameters) for each of the
 * exports that sorvanta.h declares, in the order of the module definition
 * file: a host generates its table of function pointers and its lookups
 * from it instead of writing the thirteen signatures out again. The build
 * checks that the module definition file names exactly these exports, and
 * the binders check each signature against its declaration.
 *
 * Plain C, like sorvanta.h.
 */
#ifndef SORVANTA_EXPORTS_H
#define SORVANTA_EXPORTS_H

#include "include/sorvanta.h"

/* One entry per export: X(result, name, (parameters)). */
#define SORVANTA_EXPORTS(X)                                                                                      \
    X(int, PlugInInfo, (PlugInInfoRecord *info))                                                                 \
    X(int, Initialize,                                                                                           \
      (const char *iniFile, const char *sectionOrSubKey, SorvantaKey parentKey, EffectSettings **settings))      \
    X(int, InitializeXml, (struct XmlNode *node, EffectSettings **settings))                                     \
    X(int, LoadPreset,                                                                                           \
      (const char *iniFile, const char *sectionOrSubKey, SorvantaKey parentKey, EffectSettings *settings))       \
    X(int, SavePreset,                                                                                           \
      (const char *iniFile, const char *sectionOrSubKey, SorvantaKey parentKey, const EffectSettings *settings)) \
    X(int, SavePresetXml, (struct XmlNode *node, const EffectSettings *settings))                                \
    X(int, CopySettings, (EffectSettings **copy, const EffectSettings *source))                                  \
    X(int, Free, (EffectSettings *settings))                                                                     \
    X(int, SetStreamCallBack, (StreamCallback callback, void *callbackData, EffectSettings *settings))           \
    X(int, OpenStream, (EffectSettings *settings, const struct tWAVEFORMATEX *format))                           \
    X(int, CloseStream, (EffectSettings *settings))                                                              \
    X(uint32_t, ProcessStream, (SampleBlock *block, EffectSettings *settings))                                   \
    X(SorvantaWindow, CreateSettingsWindow, (SorvantaWindow parent, EffectSettings *settings))

#endif /* SORVANTA_EXPORTS_H */
