#include "lv2/bundle_turtle.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "include/sorvanta_parameters.h"
#include "lv2/identity.h"
#include "lv2/ports.h"
#include "sorvanta_identity.h"

namespace sorvanta::lv2 {
namespace {

constexpr char kPrefixes[] =
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

constexpr char kPluginFile[] = "sorvanta.ttl";
constexpr char kPresetFile[] = "presets.ttl";

// A Turtle string literal.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Uri(const std::string& uri)
{
    return "<" + uri + ">";
}

// A whole number as a decimal literal, as control values are written.
std::string Decimal(std::int32_t value)
{
    return std::to_string(value) + ".0";
}

const char* UnitUri(ParameterUnit unit)
{
    return unit == ParameterUnit::Percent ? "units:pc" : "units:ms";
}

void WriteAudioPort(std::ostream& out, const AudioPortSpec& port)
{
    const std::string group = std::string(kPluginUri) + (port.input ? "#in" : "#out");
    const bool left = port.index == kLeftIn || port.index == kLeftOut;
    out << "        a lv2:AudioPort , " << (port.input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "        lv2:index " << port.index << " ;\n"
        << "        lv2:symbol " << Quoted(port.symbol) << " ;\n"
        << "        lv2:name " << Quoted(port.name) << " ;\n"
        << "        pg:group " << Uri(group) << " ;\n"
        << "        lv2:designation " << (left ? "pg:left" : "pg:right") << "\n";
}

void WriteControlPort(std::ostream& out, const ControlPortSpec& port)
{
    const ParameterInfo& parameter = kParameterTable[port.parameter];
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port.index << " ;\n"
        << "        lv2:symbol " << Quoted(parameter.symbol) << " ;\n"
        << "        lv2:name " << Quoted(parameter.label) << " ;\n"
        << "        rdfs:comment "
        << Quoted(std::string(1, static_cast<char>(std::toupper(parameter.help[0]))) + (parameter.help + 1) + ".")
        << " ;\n"
        << "        lv2:default " << Decimal(parameter.creationDefault) << " ;\n"
        << "        lv2:minimum " << Decimal(parameter.minimum) << " ;\n"
        << "        lv2:maximum " << Decimal(parameter.maximum) << " ;\n"
        << "        lv2:portProperty lv2:integer ;\n"
        << "        units:unit " << UnitUri(parameter.unit) << "\n";
}

void WriteGroup(std::ostream& out, const char* part, bool input)
{
    out << Uri(std::string(kPluginUri) + part) << "\n"
        << "    a pg:StereoGroup , " << (input ? "pg:InputGroup" : "pg:OutputGroup") << " ;\n"
        << "    lv2:symbol " << Quoted(input ? "in" : "out") << " ;\n"
        << "    lv2:name " << Quoted(input ? "Input" : "Output") << " .\n\n";
}

} // namespace

std::string PresetUri(const std::string& name)
{
    std::string slug;
    bool gap = false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) && byte < 0x80) {
            if (gap && !slug.empty()) slug += '-';
            slug += static_cast<char>(std::tolower(byte));
            gap = false;
        } else {
            gap = true;
        }
    }
    return std::string(kPluginUri) + kPresetUriPart + slug;
}

std::string ManifestTurtle(const std::string& binaryFile, const std::vector<BundlePreset>& presets)
{
    std::ostringstream out;
    out << kPrefixes;
    out << Uri(kPluginUri) << "\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary " << Uri(binaryFile) << " ;\n"
        << "    rdfs:seeAlso " << Uri(kPluginFile) << " .\n";
    for (const BundlePreset& preset : presets) {
        out << "\n"
            << Uri(PresetUri(preset.name)) << "\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo " << Uri(kPluginUri) << " ;\n"
            << "    rdfs:seeAlso " << Uri(kPresetFile) << " .\n";
    }
    return out.str();
}

std::string PluginTurtle(const BundleVersion& version)
{
    std::ostringstream out;
    out << "# Generated at build time from the parameter table; do not edit.\n" << kPrefixes;
    WriteGroup(out, "#in", true);
    WriteGroup(out, "#out", false);
    out << Uri(kPluginUri) << "\n"
        << "    a lv2:Plugin , lv2:SpatialPlugin , doap:Project ;\n"
        << "    doap:name " << Quoted(SORVANTA_DISPLAY_NAME) << " ;\n"
        << "    rdfs:comment " << Quoted("A stereo widener: one channel carries a slightly delayed copy of the mono sum.")
        << " ;\n"
        << "    doap:license " << Uri(kLicenseUri) << " ;\n"
        << "    doap:maintainer [\n"
        << "        foaf:name " << Quoted(SORVANTA_MAKER_NAME) << " ;\n"
        << "        foaf:homepage " << Uri(kMakerHomepage) << "\n"
        << "    ] ;\n"
        << "    doap:release [ doap:revision " << Quoted(version.text) << " ] ;\n"
        << "    lv2:minorVersion " << version.minor << " ;\n"
        << "    lv2:microVersion " << version.micro << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    pg:mainInput " << Uri(std::string(kPluginUri) + "#in") << " ;\n"
        << "    pg:mainOutput " << Uri(std::string(kPluginUri) + "#out") << " ;\n"
        << "    lv2:port [\n";
    for (const AudioPortSpec& port : kAudioPorts) {
        WriteAudioPort(out, port);
        out << "    ] , [\n";
    }
    for (std::size_t i = 0; i < kControlPorts.size(); ++i) {
        WriteControlPort(out, kControlPorts[i]);
        out << (i + 1 < kControlPorts.size() ? "    ] , [\n" : "    ] .\n");
    }
    return out.str();
}

std::string PresetTurtle(const std::vector<BundlePreset>& presets)
{
    std::ostringstream out;
    out << "# Generated at build time from the bundled preset files; do not edit.\n" << kPrefixes;
    for (const BundlePreset& preset : presets) {
        out << Uri(PresetUri(preset.name)) << "\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo " << Uri(kPluginUri) << " ;\n"
            << "    rdfs:label " << Quoted(preset.name) << " ;\n"
            << "    lv2:port [\n";
        for (std::size_t i = 0; i < kControlPorts.size(); ++i) {
            out << "        lv2:symbol " << Quoted(kParameterTable[kControlPorts[i].parameter].symbol) << " ;\n"
                << "        pset:value " << Decimal(preset.values[i]) << "\n"
                << (i + 1 < kControlPorts.size() ? "    ] , [\n" : "    ] .\n\n");
        }
    }
    return out.str();
}

} // namespace sorvanta::lv2
