// Help in the layout this program has always printed: one usage line per
// command, "-q, --quiet" spellings, and option texts that run on over
// several lines at one indent. Given a command, the help of that command
// alone: its usage, its summary and its options, without the command list.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "host/cli/command_table.h"

namespace sorvanta::host {

// Option texts wrap at this width, beside their names.
constexpr std::size_t kHelpTextWidth = 48;

class HelpLayout : public CLI::Formatter {
public:
    explicit HelpLayout(const CommandRow* only = nullptr);

    std::string make_usage(const CLI::App* app, std::string) const override;
    std::string make_description(const CLI::App*) const override { return ""; }
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override;
    std::string make_option_name(const CLI::Option* option, bool positional) const override;
    // The usage lines say everything about the operands.
    std::string make_positionals(const CLI::App*) const override { return ""; }

private:
    const CommandRow* only_;
};

} // namespace sorvanta::host
