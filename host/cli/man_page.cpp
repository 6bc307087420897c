// Writes the man page from its template at build time: the release in
// place of @PROJECT_VERSION@ and the parameter options, from the parameter
// table, in place of the line @PARAMETER_OPTIONS@, so that no fact about a
// parameter is typed into the page.
//
// Usage: sorvanta_man_page TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/cli/parameter_options.h"
#include "include/sorvanta_parameters.h"
#include "sorvanta_identity.h"

namespace {

using namespace sorvanta;

// Text as roff prints it literally: minus signs and backslashes escaped.
std::string Roff(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '-') {
            escaped += "\\-";
        } else if (c == '\\') {
            escaped += "\\e";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string ParameterOptions()
{
    std::string page;
    for (const ParameterInfo& parameter : kParameterTable) {
        if (parameter.option == nullptr || !IsAdjustable(parameter)) continue;
        const auto spellings = host::OptionSpellings(parameter);
        const std::string value = host::ValueName(parameter);
        page += ".TP\n.BI " + Roff(spellings.front()) + " \" " + value + "\"";
        for (std::size_t i = 1; i < spellings.size(); ++i) {
            page += " \"\\fR, \\fP" + Roff(spellings[i]) + " \" " + value;
        }
        page += "\n" + Roff(host::Wrapped(host::OptionMeaning(parameter), 72)) + "\n";
    }
    for (const ParameterInfo& parameter : kParameterTable) {
        if (parameter.option != nullptr && IsAdjustable(parameter)) continue;
        page += ".PP\nNo option sets " + std::string(parameter.key) + " (" + Roff(parameter.help) + ").\n";
    }
    return page;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: sorvanta_man_page TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    std::string page = Replaced(text.str(), "@PROJECT_VERSION@", SORVANTA_VERSION);
    page = Replaced(page, "@PARAMETER_OPTIONS@\n", ParameterOptions());
    std::ofstream out(argv[2], std::ios::trunc);
    out << page;
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
