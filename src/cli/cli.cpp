#include "cli/cli.h"

#include <algorithm>
#include <exception>

#include "cli/dialog_answers.h"
#include "cli/outputs.h"
#include "cli/session.h"
#include "cli/subcommands.h"
#include "link/io.h"
#include "platform/ui/terminal/terminal_backend.h"
#include "state/settings.h"

namespace cli {
namespace {

using ui::terminal::Stop;
using ui::terminal::TerminalBackend;

const std::vector<OptionSpec>* OptionsOf(const std::string& name) {
    const Subcommand* sub = FindSubcommand(name);
    return sub ? &sub->options : nullptr;
}

// The help of one option after its name, wrapped at the words so that no line is longer than
// this.
constexpr size_t kHelpWidth = 99;

std::string OptionLines(const std::vector<OptionSpec>& options) {
    size_t width = 0;
    for (const OptionSpec& o : options)
        width = std::max(
            width, std::string(o.name).size() + (o.value ? std::string(o.value).size() + 1 : 0));
    const size_t indent = width + 4;
    std::string out;
    for (const OptionSpec& o : options) {
        std::string line = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
        line.resize(indent, ' ');
        std::string word;
        const std::string help = std::string(o.help) + " ";
        bool first = true;
        for (char c : help) {
            if (c != ' ') {
                word += c;
                continue;
            }
            if (!first && line.size() + 1 + word.size() > kHelpWidth) {
                out += line + "\n";
                line = std::string(indent, ' ');
                first = true;
            }
            line += (first ? "" : " ") + word;
            first = false;
            word.clear();
        }
        out += line + "\n";
    }
    return out;
}

void PrintHelp(TerminalBackend& b) {
    std::string text =
        "Usage: korvane-cli [--virtual [--cartridge IMAGE] | --usb] [--dir DIR] COMMAND "
        "[OPTIONS] [FILES]\n"
        "\n"
        "The USB Korvane client's commands from the terminal and from scripts: the commands of\n"
        "the desktop client's buttons, with their questions answered by the options.\n"
        "\n"
        "Commands:\n";
    size_t width = 0;
    for (const Subcommand& s : Subcommands()) width = std::max(width, std::string(s.name).size());
    for (const Subcommand& s : Subcommands()) {
        std::string name = s.name;
        name.resize(width + 2, ' ');
        text += "  " + name + s.summary + "\n";
    }
    text += "\nOptions of every command (the device ones for the console commands):\n" +
            OptionLines(GlobalOptions()) +
            "\n"
            "Without --virtual or --usb the settings of the program directory choose the device.\n"
            "A question that no option answers is asked on the terminal; when standard input is\n"
            "not a terminal the command stops instead and names the option that answers it.\n"
            "The paths of the files a command wrote are printed (\"Wrote PATH\").\n"
            "Exit codes: 0 success, 1 the command failed, 2 a usage error or a missing answer.\n"
            "Run 'korvane-cli COMMAND --help' for the options of a command.";
    b.Out(text);
}

void PrintSubcommandHelp(TerminalBackend& b, const Subcommand& s) {
    std::string text = std::string("Usage: korvane-cli ") + s.name;
    if (*s.usage) text += std::string(" ") + s.usage;
    text += std::string("\n") + s.summary + "\n";
    if (*s.details) text += std::string("\n") + s.details + "\n";
    if (!s.options.empty()) text += "\nOptions:\n" + OptionLines(s.options);
    text += "\nOptions of every command:\n" + OptionLines(GlobalOptions());
    text.pop_back();
    b.Out(text);
}

int UsageError(TerminalBackend& b, const std::string& message, const std::string& subcommand) {
    b.Err("korvane-cli: " + message);
    b.Err(FindSubcommand(subcommand) ? "Try 'korvane-cli " + subcommand + " --help'."
                                     : std::string("Try 'korvane-cli --help'."));
    return kUsage;
}

int RunSubcommand(const Subcommand& sub, const CommandLine& line, TerminalBackend& b) {
    Session session(b);
    CommandOutputs outputs;
    bool started = false;
    int code = kSuccess;
    try {
        std::string error;
        if (!session.Open(line.Value("--dir").value_or(""), &error))
            return UsageError(b, error, sub.name);
        if (sub.needs == Needs::Catalogue && !session.LoadCatalogue()) return kFailed;
        if (sub.needs == Needs::Device) {
            DeviceChoice choice;
            choice.forceVirtual = line.Flag("--virtual");
            choice.forceUsb = line.Flag("--usb");
            choice.cartridge = line.Value("--cartridge").value_or("");
            if (!session.Connect(choice)) return kFailed;
        }
        outputs.Start();
        started = true;
        b.ClearErrorCount();
        int result = 0;
        {
            ui::BusyScope busy;
            // As the main window does before each console command.
            if (sub.needs == Needs::Device) InitPort();
            result = sub.run(b);
            ui::FlushPendingInput();
        }
        if (b.ErrorBoxes() > 0 || (sub.resultCounts && result == 0)) code = kFailed;
    } catch (const Stop& stop) {
        b.Err(std::string("korvane-cli: ") + sub.name + ": " + stop.what());
        code = stop.code;
    }
    // What was written stays, also after a failure: it is listed either way.
    if (started)
        for (const std::string& path : outputs.Written()) b.Out("Wrote " + path);
    if (code == kFailed) b.Err(std::string("korvane-cli: ") + sub.name + " failed");
    return code;
}

}  // namespace

int Run(const std::vector<std::string>& args) {
    TerminalBackend backend;
    ui::SetBackend(&backend);
    struct Restore {
        ~Restore() { ui::SetBackend(nullptr); }
    } restore;
    try {
        CommandLine line;
        std::string error;
        if (!ParseCommandLine(args, &OptionsOf, &line, &error))
            return UsageError(backend, error, line.subcommand);
        if (line.subcommand == "help") {
            if (line.arguments.empty()) {
                PrintHelp(backend);
                return kSuccess;
            }
            line.subcommand = line.arguments.front();
            line.arguments.clear();
            line.flags.insert("--help");
        }
        if (line.subcommand.empty()) {
            if (line.Flag("--help")) {
                PrintHelp(backend);
                return kSuccess;
            }
            return UsageError(backend, "no command given", "");
        }
        const Subcommand* sub = FindSubcommand(line.subcommand);
        if (!sub) return UsageError(backend, "unknown command " + line.subcommand, "");
        if (line.Flag("--help")) {
            PrintSubcommandHelp(backend, *sub);
            return kSuccess;
        }
        if (line.arguments.size() > sub->maxArguments)
            return UsageError(backend, "too many arguments: " + line.arguments.back(), sub->name);
        if (line.Flag("--virtual") && line.Flag("--usb"))
            return UsageError(backend, "--virtual and --usb cannot both be given", sub->name);
        if (line.Flag("--usb") && line.Value("--cartridge"))
            return UsageError(backend, "--cartridge is the virtual console's: not with --usb",
                              sub->name);
        AnswerCommonDialogs(backend);
        if (std::string problem = sub->prepare(line, backend); !problem.empty())
            return UsageError(backend, problem, sub->name);
        // How long the console plays is the user's answer too.
        if (sub->plays && !line.Value("--time") && !backend.InputIsTerminal())
            return UsageError(backend,
                              "--time SECONDS is needed when standard input is not a terminal: "
                              "how long to wait before pressing OK",
                              sub->name);
        return RunSubcommand(*sub, line, backend);
    } catch (const std::exception& e) {
        backend.Err(std::string("korvane-cli: ") + e.what());
        return kFailed;
    }
}

}  // namespace cli
