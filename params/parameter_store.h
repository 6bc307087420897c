// Moving named, typed values between the caller's variables and a store.
//
// The type list names one type per value ("DWORD DWORD ..."); after it come
// exactly one pointer per type token, in order. The store is chosen from the
// arguments: a node, else a registry key, else an INI file; with none of
// them nothing is read or written.
#pragma once

#include "include/sorvanta.h"

struct XmlNode;

namespace sorvanta {

// Fills the variables from the chosen store; a value the store lacks keeps
// what the caller put there, so callers store their defaults first.
void ReadParameters(const char* iniFile, const char* sectionOrSubKey, SorvantaKey parentKey, XmlNode* node,
                    const char* const* names, const char* typeList, ...) noexcept;

} // namespace sorvanta
