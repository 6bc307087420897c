/*
 * Turns option text into checked values. Numbers have to lie in their range and names are matched
 * in lower case. A refusal throws UsageError quoting the text as it was typed, not its lowered
 * form. The functions share no state, so they can be called in any order.
 */
#include "host/cli/option_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "host/files/output_format.h"
#include "host/host_error.h"
#include "host/message_text.h"
#include "host/presets/preset_parameters.h"

namespace sorvanta::host {

std::string InLowerCase(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

unsigned ParseJobCount(const std::string& text)
{
    const auto value = ParseWholeNumber(text);
    if (!value || *value < 1 || *value > kMaxJobs) {
        throw UsageError("-j takes a whole number of jobs from 1 to " + std::to_string(kMaxJobs) + ", not " +
                         QuotedText(text));
    }
    return static_cast<unsigned>(*value);
}

std::int32_t ParseParameterValue(const std::string& text, const ParameterInfo& parameter)
{
    const auto value = ParseWholeNumber(text);
    // The test for a missing value comes first, as the comparisons after it dereference the
    // result.
    if (!value || *value < parameter.minimum || *value > parameter.maximum) {
        throw UsageError(std::string("option '") + parameter.option + "' takes whole " +
                         (parameter.unit == ParameterUnit::Percent ? "percent" : "milliseconds") + " from " +
                         std::to_string(parameter.minimum) + " to " + std::to_string(parameter.maximum) + ", not " +
                         QuotedText(text));
    }
    return static_cast<std::int32_t>(*value);
}

SampleEncoding ParseEncodingName(const std::string& text)
{
    const auto encoding = ParseSampleEncoding(InLowerCase(text));
    if (!encoding) throw UsageError("unknown encoding " + QuotedText(text) + " (choose from " + SampleEncodingNames() + ")");
    return *encoding;
}

std::string ParseTypeName(const std::string& text)
{
    const std::string type = InLowerCase(text);
    if (!ContainerForType(type)) {
        throw UsageError("unknown type " + QuotedText(text) + " (see 'sorvanta formats' for those this build writes)");
    }
    return type;
}

double ParseCompressionLevel(const std::string& text)
{
    double level = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    // The test on the end refuses trailing text: "0.5x" reads as 0.5 but stops before the x. The
    // range is negated as a whole so that NaN, for which both comparisons are false, is refused
    // too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(level >= 0 && level <= 1)) {
        throw UsageError("--compression takes a number from 0 to 1, not " + QuotedText(text));
    }
    return level;
}

void RequireExtension(const std::string& option, const std::string& path, const std::string& extension)
{
    if (path == "-") return;
    // Only the last extension counts, and it keeps its dot: "take.old.PNG" gives ".PNG", which
    // matches "png". `extension` must come in lower case and without a dot.
    const std::string given = std::filesystem::path(path).extension().string();
    if (given.empty() || InLowerCase(given) == "." + extension) return;
    throw UsageError(option + " writes only ." + extension + " files, so its name must end in ." + extension +
                     ", not in " + QuotedText(given));
}

} // namespace sorvanta::host
