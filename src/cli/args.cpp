/*
 * Turns the arguments into a CommandLine in one pass from left to right, so the order matters: a
 * subcommand's own options are known once its name has been read. The lookup tries the global
 * options first, then those of the subcommand. Options that take a value land in the value map,
 * the others in the flag set, and the remaining words become the subcommand and its arguments. The
 * first error ends the pass with the line partly filled.
 */
#include "cli/args.h"

namespace cli {
namespace {

const OptionSpec* FindOption(const std::vector<OptionSpec>* list, const std::string& name) {
    if (!list) return nullptr;
    for (const OptionSpec& o : *list)
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace

std::optional<std::string> CommandLine::Value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

const std::vector<OptionSpec>& GlobalOptions() {
    static const std::vector<OptionSpec> options = {
        {"--virtual", nullptr, "use the virtual console, whatever the settings choose"},
        {"--cartridge", "IMAGE",
         "the virtual console's cartridge: this iNES image (implies --virtual)"},
        {"--real-time", nullptr,
         "the virtual console takes the time the USB device would (its bridge's cost model)"},
        {"--usb", nullptr, "use the USB device, whatever the settings choose"},
        {"--dir", "DIR", "the program directory (settings, mappers.dat, output folders) to use"},
        {"--help", nullptr, "show the help and exit"},
    };
    return options;
}

bool ParseCommandLine(const std::vector<std::string>& args, OptionLookup options, CommandLine* line,
                      std::string* error) {
    *line = CommandLine{};
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an ordinary word, and after "--" so is everything else.
        const bool isOption = !optionsEnd && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (line->subcommand.empty() && !optionsEnd)
                line->subcommand = arg;
            else
                line->arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            // After "--" the next word becomes the command even with a leading dash, since the
            // branch above takes no subcommand once optionsEnd is set.
            if (line->subcommand.empty() && i + 1 < args.size()) line->subcommand = args[++i];
            continue;
        }
        std::string name = arg == "-h" ? "--help" : arg;
        std::optional<std::string> inlineValue;
        // Cut at the first "=": "--dir=a=b" gives the name --dir and the value a=b, and "--dir="
        // gives an empty value that still counts as given.
        if (size_t eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* spec = FindOption(&GlobalOptions(), name);
        if (!spec && !line->subcommand.empty()) spec = FindOption(options(line->subcommand), name);
        if (!spec) {
            *error = "unknown option " + name +
                     (line->subcommand.empty() ? "" : " for " + line->subcommand);
            return false;
        }
        if (!spec->value) {
            if (inlineValue) {
                *error = "the option " + name + " takes no value";
                return false;
            }
            line->flags.insert(name);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                *error = "the option " + name + " needs a value (" + spec->value + ")";
                return false;
            }
            // Taken as it stands: "--dir --usb" makes --usb the directory.
            inlineValue = args[++i];
        }
        // A repeated option keeps its last value.
        line->values[name] = *inlineValue;
    }
    return true;
}

}  // namespace cli
