/*
 * Words the parameter options from their rows in the table and breaks long texts into lines.
 */
#include "host/cli/parameter_options.h"

#include <algorithm>
#include <cctype>

namespace sorvanta::host {
namespace {

std::string InLowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::vector<std::string> OptionSpellings(const ParameterInfo& parameter)
{
    // The row must have an option: a std::string cannot be built from a null pointer, so callers
    // skip rows without one.
    const std::string option = parameter.option;
    const std::string stored = std::string("--") + parameter.key;
    // "--delay" and "--Delay" give one spelling, "--dry-out" and "--DryOut" two, with the table's
    // option in front.
    if (InLowerCase(option) == InLowerCase(stored)) return {option};
    return {option, stored};
}

std::string ValueName(const ParameterInfo& parameter)
{
    return parameter.unit == ParameterUnit::Percent ? "PERCENT" : "MS";
}

std::string OptionMeaning(const ParameterInfo& parameter)
{
    const char* unit = parameter.unit == ParameterUnit::Percent ? "percent" : "milliseconds";
    return std::string(parameter.key) + ": " + parameter.help + ". Whole " + unit + " from " +
           std::to_string(parameter.minimum) + " to " + std::to_string(parameter.maximum) +
           "; built in: " + std::to_string(parameter.creationDefault) + ".";
}

std::string Wrapped(const std::string& text, std::size_t width)
{
    std::string wrapped, line;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the joining space: at width 10, "abcd" and "efghi" just fit on one line. A word
        // longer than the width is not split but gets a line to itself.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            wrapped += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    // The last line is added without a line end, which is left to the caller.
    return wrapped + line;
}

} // namespace sorvanta::host
