// What the user asked for, parsed from argv with CLI11 (see
// command_line.cpp): a new option is a field here and one add_option call
// in the group it belongs to there; a new command is a row of kCommands
// (command_table.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/presets/preset_parameters.h"
#include "host/files/sample_encoding.h"

namespace sorvanta::host {

enum class Command { Process, Analyze, Preset, Info, Formats, Help, Version };

struct Options {
    Command command = Command::Process;  // --help and --version replace it
    std::optional<Command> helpCommand;  // help: the command asked about, if any
    std::string input;   // process: IN; analyze: FILE
    std::string output;  // process: OUT
    // process with --output-dir: every IN, each written into that
    // directory under its own name plus --suffix.
    std::vector<std::string> inputs;
    std::optional<std::string> outputDirectory;  // -o, --output-dir
    std::string suffix;                          // --suffix
    unsigned jobs = 0;                           // -j, --jobs; 0: one per core
    std::optional<std::string> reportPath;       // --report
    std::optional<std::string> plotPath;         // --plot
    std::optional<std::string> monoCheckPath;    // --mono-check
    bool loudness = false;                       // --loudness
    bool dither = false;                         // --dither
    std::optional<std::string> presetFile;    // --preset
    std::optional<std::string> section;       // --section
    bool storedValuesAsIs = false;            // --stored-values-as-is
    ParameterValues parameters;               // --dry-out, --ex-vol, --delay (never FacFading)
    std::optional<std::string> savePresetFile;  // --save-preset
    std::optional<std::string> saveSection;     // --save-section
    std::optional<std::string> pluginPath;    // --plugin
    bool stereo = false;                      // --stereo
    std::optional<SampleEncoding> encoding;   // --encoding
    std::optional<std::string> type;          // -t, --type: OUT's container, by name ("flac")
    std::optional<double> compression;        // --compression, 0 to 1
    bool quiet = false;                       // --quiet
};

// Parses the arguments after the program name. Options may stand before,
// between or after the command and its operands; "--" ends them. --help
// and --version win over everything else wrong on the line. Throws
// UsageError.
Options ParseCommandLine(const std::vector<std::string>& arguments);

// The same, always through the whole parser; ParseCommandLine reads the
// plainest lines without it (plain_command_line.h).
Options ParseFullCommandLine(const std::vector<std::string>& arguments);

// The text --help prints: every command's, or one command's options.
std::string UsageText(std::optional<Command> command = std::nullopt);

} // namespace sorvanta::host
