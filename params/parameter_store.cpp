#include "parameter_store.h"

namespace sorvanta {

void ReadParameters(const char* iniFile, const char* sectionOrSubKey, SorvantaKey parentKey, XmlNode* node,
                    const char* const* names, const char* typeList, ...) noexcept
{
    // No store is readable yet: the node, registry and profile stores come
    // with the preset support, and until then every value keeps its default.
    (void)iniFile;
    (void)sectionOrSubKey;
    (void)parentKey;
    (void)node;
    (void)names;
    (void)typeList;
}

} // namespace sorvanta
