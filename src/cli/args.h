// The command line of korvane-cli: global options, the subcommand, its options and arguments.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

// An option a command line may hold: "--name VALUE" (or "--name=VALUE") when `value` is set,
// else a flag.
struct OptionSpec {
    const char* name;   // "--mapper"
    const char* value;  // "N"; nullptr for a flag
    const char* help;
};

struct CommandLine {
    std::string subcommand;  // empty: none given
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> arguments;

    bool Flag(const std::string& name) const { return flags.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
};

// The options every subcommand takes.
const std::vector<OptionSpec>& GlobalOptions();

// Reads the command line: global options may come before or after the subcommand, whose own
// options (`options`, looked up by subcommand name) come after it; "--" ends the options.
// False with `error` set for an unknown option, a missing value or a value given to a flag.
using OptionLookup = const std::vector<OptionSpec>* (*)(const std::string& subcommand);
bool ParseCommandLine(const std::vector<std::string>& args, OptionLookup options, CommandLine* line,
                      std::string* error);

}  // namespace cli
