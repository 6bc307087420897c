// A library that looks like the plug-in but lacks most of its exports.
#include "include/sorvanta.h"

extern "C" SORVANTA_API int SORVANTA_CALL PlugInInfo(PlugInInfoRecord*) { return 0; }
