// The values options take, read from their text: each reader returns the
// value or throws UsageError with one line naming the option, what it
// takes and what was given.
#pragma once

#include <cstdint>
#include <string>

#include "host/files/sample_encoding.h"
#include "include/sorvanta_parameters.h"

namespace sorvanta::host {

// More jobs than this would only add threads waiting on one disk.
constexpr unsigned kMaxJobs = 256;

// The name with every letter in lower case: names of commands, options
// and the values that are names (encodings, file types) match in any case.
std::string InLowerCase(std::string text);

// -j: a whole number from 1 to kMaxJobs.
unsigned ParseJobCount(const std::string& text);

// A parameter option's value: whole units within the table's range.
std::int32_t ParseParameterValue(const std::string& text, const ParameterInfo& parameter);

// --encoding: one of the encoding names, in any letter case.
SampleEncoding ParseEncodingName(const std::string& text);

// -t: a type that names a container, in any letter case; returned in
// lower case.
std::string ParseTypeName(const std::string& text);

// --compression: a number from 0 to 1.
double ParseCompressionLevel(const std::string& text);

// Throws UsageError unless `path` is "-", has no extension, or ends in
// `.extension` (in any letter case): an option that writes one kind of
// file must not write it under another kind's name.
void RequireExtension(const std::string& option, const std::string& path, const std::string& extension);

} // namespace sorvanta::host
