// The options that set the parameters, as the help and the man page show
// them: every word comes from the parameter table, so that a range or a
// default changed there is changed here too.
#pragma once

#include <string>
#include <vector>

#include "include/sorvanta_parameters.h"

namespace sorvanta::host {

// "--dry-out" and the stored name as an option ("--DryOut"), unless the
// two differ only in letter case ("--delay").
std::vector<std::string> OptionSpellings(const ParameterInfo& parameter);

// What the help shows after the option: "PERCENT" or "MS".
std::string ValueName(const ParameterInfo& parameter);

// One paragraph: "DryOut: the level of the dry mono sum. Whole percent
// from 0 to 100; built in: 100."
std::string OptionMeaning(const ParameterInfo& parameter);

// `text` broken at spaces into lines of at most `width` characters.
std::string Wrapped(const std::string& text, std::size_t width);

} // namespace sorvanta::host
