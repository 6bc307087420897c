// Moving named, typed values between the caller's variables and a store.
//
// The type list names one type per value ("DWORD DWORD ..."; see
// type_list.h); after it come exactly one pointer per token, in token
// order, to:
//   "UINT", "DWORD"  std::uint32_t      "INT"     std::int32_t
//   "FLOAT"          float              "DOUBLE"  double
//   "STRING"         XmlString (nodes/xml_string.h), in every store
//   "LSS"            LssBlock (params/lss_block.h)
// Letter case of the tokens does not matter; any other token stores and
// reads nothing but still takes its name and its pointer.
//
// The store is chosen from the arguments: a node (node_store.h), else a
// registry key with the sub-key path `sectionOrSubKey` (registry_store.h),
// else the section `sectionOrSubKey` of the INI file `iniFile`
// (profile_store.h); with none of them nothing is read or written.
#pragma once

#include <cstdint>

#include "include/sorvanta.h"
#include "nodes/xml_node.h"

namespace sorvanta {

// Fills the variables from the chosen store; a value the store lacks keeps
// what the caller put there (the stores name their exceptions), so callers
// store their defaults first. A registry sub-key that cannot be opened
// changes nothing.
void ReadParameters(const char* iniFile, const char* sectionOrSubKey, SorvantaKey parentKey, XmlNode* node,
                    const char* const* names, const char* typeList, ...) noexcept;

// Stores the variables. Returns 0 when the registry sub-key can be neither
// opened nor created, or when a value could not be stored for lack of
// memory (the other values are still stored); 1 otherwise, also when no
// store was chosen and when single writes fail.
std::int32_t WriteParameters(const char* iniFile, const char* sectionOrSubKey, SorvantaKey parentKey,
                             XmlNode* node, const char* const* names, const char* typeList, ...) noexcept;

} // namespace sorvanta
