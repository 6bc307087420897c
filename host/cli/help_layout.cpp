/*
 * Adapts CLI11's help formatter to the command table. A null only_ gives the help of all commands;
 * otherwise the usage and summary come from that one row, which is pointed to and must outlive the
 * layout.
 */
#include "host/cli/help_layout.h"

namespace sorvanta::host {

namespace {

// The names take this many columns, the texts the rest.
constexpr std::size_t kNameWidth = 27;

} // namespace

HelpLayout::HelpLayout(const CommandRow* only) : only_(only)
{
    column_width(kNameWidth);
}

std::string HelpLayout::make_usage(const CLI::App*, std::string) const
{
    std::string text = "Usage:\n";
    if (only_ != nullptr) return text + UsageLines(*only_) + "\n" + SummarySentence(*only_) + "\n";
    for (const CommandRow& row : kCommands) text += UsageLines(row);
    return text;
}

std::string HelpLayout::make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const
{
    // The help of a single command leaves out the command list.
    return only_ == nullptr ? CLI::Formatter::make_subcommands(app, mode) : "";
}

std::string HelpLayout::make_option_name(const CLI::Option* option, bool positional) const
{
    if (positional) return CLI::Formatter::make_option_name(option, positional);
    std::string names;
    for (const auto& name : option->get_snames()) names += "-" + name + ", ";
    // Four spaces fill the place of "-o, ", so long names line up whether or not a short one
    // precedes them.
    if (option->get_snames().empty()) names = "    ";
    for (const auto& name : option->get_lnames()) names += "--" + name + ", ";
    // Drops the final ", " that each name adds.
    return names.substr(0, names.size() - 2);
}

} // namespace sorvanta::host
