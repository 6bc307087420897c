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

std::vector<std::string> OptionSpellings(const ParameterSpec& spec)
{
    const std::string option = spec.option;
    const std::string stored = std::string("--") + spec.key;
    if (InLowerCase(option) == InLowerCase(stored)) return {option};
    return {option, stored};
}

std::string ValueName(const ParameterSpec& spec)
{
    return spec.unit == ParameterUnit::Percent ? "PERCENT" : "MS";
}

std::string OptionMeaning(const ParameterSpec& spec)
{
    const char* unit = spec.unit == ParameterUnit::Percent ? "percent" : "milliseconds";
    return std::string(spec.key) + ": " + spec.help + ". Whole " + unit + " from " + std::to_string(spec.minimum) +
           " to " + std::to_string(spec.maximum) + "; built in: " + std::to_string(spec.creationDefault) + ".";
}

std::string Wrapped(const std::string& text, std::size_t width)
{
    std::string wrapped, line;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            wrapped += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return wrapped + line;
}

} // namespace sorvanta::host
