/*
 * Takes one command line from parsing to exit code. Run sets up signal handling and the terminal
 * backend, RunLine parses and checks the line, and RunSubcommand opens the session, runs the
 * command and lists the files written. They share the backend: the answers to dialogs are
 * registered on it before the command starts, and the command's output and errors go through it.
 * The exit code is settled in stages, with a signal overriding what the command gave.
 */
#include "cli/cli.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

#include "cli/dialog_answers.h"
#include "cli/outputs.h"
#include "cli/session.h"
#include "cli/subcommands.h"
#include "link/io.h"
#include "platform/sys/interrupt.h"
#include "platform/ui/terminal/terminal_backend.h"
#include "startup/config.h"
#include "state/settings.h"

namespace cli {
namespace {

using ui::terminal::Stop;
using ui::terminal::TerminalBackend;

// Lookup for ParseCommandLine. An unknown command gives null, so "foo --bar" is reported as an
// unknown option for foo before the command itself is looked at.
const std::vector<OptionSpec>* OptionsOf(const std::string& name) {
    const Subcommand* sub = FindSubcommand(name);
    return sub ? &sub->options : nullptr;
}

// No line of the help is wider than a classic terminal.
constexpr size_t kHelpWidth = 80;

// `text` after `lead` (padded to `indent`), wrapped at the words; the lines after the first are
// indented by `indent`. Ends with a line end.
std::string Wrap(std::string lead, const std::string& text, size_t indent) {
    std::string line = std::move(lead);
    if (line.size() < indent) line.resize(indent, ' ');
    bool first = true;
    std::string out;
    std::string word;
    // The added space ends the last word, which would otherwise stay in `word` and be lost. Runs
    // of spaces give empty words, which are skipped.
    for (char c : text + " ") {
        if (c != ' ') {
            word += c;
            continue;
        }
        if (word.empty()) continue;
        // The space before the word counts: after 70 characters a word of 9 fits exactly, one of
        // 10 moves down. The first word on a line is placed without this test, so a word longer
        // than the width gets an overlong line and no empty line before it.
        if (!first && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line = std::string(indent, ' ');
            first = true;
        }
        // A lead that fills or passes the indent has no padding behind it, so a space is put
        // between it and the first word. A padded lead or an empty line needs none.
        const bool afterLead = first && !line.empty() && line.back() != ' ';
        line += (first && !afterLead ? "" : " ") + word;
        first = false;
        word.clear();
    }
    return out + line + "\n";
}

// Each line of `text` that does not fit is wrapped, its continuation under its own indent.
std::string WrapLines(const std::string& text) {
    std::string out;
    size_t from = 0;
    // With `<=` an empty text still gives one line, and a text that ends in a line end gives an
    // empty line after it.
    while (from <= text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        const size_t indent = std::min(line.find_first_not_of(' '), line.size());
        out += line.size() <= kHelpWidth
                   ? line + "\n"
                   : Wrap(line.substr(0, indent), line.substr(indent), indent + 2);
        from = end + 1;
    }
    return out;
}

std::string OptionLines(const std::vector<OptionSpec>& options) {
    // The widest name and value, with the space between them, sets the column of the help texts.
    // "--cartridge IMAGE" is 17 wide, so with two spaces before and two after, the global options'
    // texts start after 21 characters.
    size_t width = 0;
    for (const OptionSpec& o : options)
        width = std::max(
            width, std::string(o.name).size() + (o.value ? std::string(o.value).size() + 1 : 0));
    std::string out;
    for (const OptionSpec& o : options)
        out += Wrap(std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : ""),
                    o.help, width + 4);
    return out;
}

void PrintHelp(TerminalBackend& b) {
    std::string text =
        Wrap("Usage: korvane-cli",
             "[--virtual [--cartridge IMAGE] [--real-time] | --usb] [--dir DIR] COMMAND "
             "[OPTIONS] [FILES]",
             19) +
        "\n" +
        Wrap("",
             "The USB Korvane client's commands from the terminal and from scripts: the commands "
             "of the desktop client's buttons, with their questions answered by the options.",
             0) +
        "\nCommands:\n";
    size_t width = 0;
    for (const Subcommand& s : Subcommands()) width = std::max(width, std::string(s.name).size());
    for (const Subcommand& s : Subcommands())
        text += Wrap(std::string("  ") + s.name, s.summary, width + 4);
    text += "\nOptions of every command (the device ones for the console commands):\n" +
            OptionLines(GlobalOptions()) + "\n" +
            Wrap("",
                 "Without --virtual or --usb the settings of the program directory choose the "
                 "device. A question that no option answers is asked on the terminal; when "
                 "standard input is not a terminal the command stops instead and names the "
                 "option that answers it. The paths of the files a command wrote are printed "
                 "(\"Wrote PATH\").",
                 0) +
            "\nExit codes:\n"
            "  0        success\n"
            "  1        the command failed, or its output could not be written\n"
            "  2        a usage error or a missing answer\n"
            "  128 + N  stopped by signal N (SIGINT 130, SIGTERM 143, SIGHUP 129); the files\n"
            "           written so far are kept\n"
            "  verify:  1 a chip differs, the header disagrees or a chip is overdumped;\n"
            "           3 not in the dump database; 4 nothing checked (see verify --help)\n"
            "\nRun 'korvane-cli COMMAND --help' for the options of a command.";
    b.Out(text);
}

void PrintSubcommandHelp(TerminalBackend& b, const Subcommand& s) {
    std::string text = Wrap(std::string("Usage: korvane-cli ") + s.name, s.usage,
                            std::string("Usage: korvane-cli ").size() + 2);
    text += Wrap("", s.summary, 0);
    if (*s.details) text += "\n" + WrapLines(s.details);
    if (!s.options.empty()) text += "\nOptions:\n" + OptionLines(s.options);
    text += "\nOptions of every command:\n" + OptionLines(GlobalOptions());
    text.pop_back();
    b.Out(text);
}

int UsageError(TerminalBackend& b, const std::string& message, const std::string& subcommand) {
    b.Err("korvane-cli: " + message);
    // An empty or unknown subcommand has no help of its own, so the general help is named.
    b.Err(FindSubcommand(subcommand) ? "Try 'korvane-cli " + subcommand + " --help'."
                                     : std::string("Try 'korvane-cli --help'."));
    return kUsage;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
    }
    return "a signal";
}

// The commands that write into the output folders of the settings (or ask for files there).
bool UsesOutputFolders(const Subcommand& s) {
    return s.needs == Needs::Device || std::string_view(s.name).starts_with("split-");
}

int RunSubcommand(const Subcommand& sub, const CommandLine& line, TerminalBackend& b) {
    Session session(b);
    CommandOutputs outputs;
    // Set after outputs.Start, so a stop during the set-up lists no files.
    bool started = false;
    int code = kSuccess;
    try {
        std::string error;
        if (!session.Open(line.Value("--dir").value_or(""), &error))
            return UsageError(b, error, sub.name);
        // The console commands start as the main window does: the catalogue before the device.
        if ((sub.needs == Needs::Catalogue || sub.needs == Needs::Device) &&
            !session.LoadCatalogue())
            return kFailed;
        if (sub.needs == Needs::Device) {
            DeviceChoice choice;
            choice.forceVirtual = line.Flag("--virtual");
            choice.forceUsb = line.Flag("--usb");
            choice.cartridge = line.Value("--cartridge").value_or("");
            choice.realTime = line.Flag("--real-time");
            if (!session.Connect(choice)) return kFailed;
        }
        if (UsesOutputFolders(sub)) PrepareOutputFolders();
        outputs.Start();
        started = true;
        // Errors shown during the set-up do not count against the command itself.
        b.ClearErrorCount();
        int result = 0;
        {
            // The busy state ends with this block, also when the command throws, so it is over
            // before the files are listed.
            ui::BusyScope busy;
            // As the main window does before each console command.
            if (sub.needs == Needs::Device) InitPort();
            result = sub.run(b);
            ui::FlushPendingInput();
        }
        // A result of 0 means failure for the subcommands that set resultCounts; for the others it
        // is ignored and an error box decides.
        if (b.ErrorBoxes() > 0 || (sub.resultCounts && result == 0)) code = kFailed;
    } catch (const Stop& stop) {
        b.Err(std::string("korvane-cli: ") + sub.name + ": " + stop.what());
        code = stop.code;
    }
    // The command has ended its transfer: the console is put back as after any other run.
    const int signal = sys::InterruptSignal();
    sys::EndStopRequest();
    // What was written stays, also after a failure: it is listed either way.
    if (started)
        for (const std::string& path : outputs.Written()) b.Out("Wrote " + path);
    // A signal hides the plain failure message. A usage code from a Stop gets no line here, since
    // its text was printed in the catch above.
    if (signal != 0)
        b.Err(std::string("korvane-cli: ") + sub.name + " stopped by " + SignalName(signal) +
              "; the files written so far are kept");
    else if (code == kFailed)
        b.Err(std::string("korvane-cli: ") + sub.name + " failed");
    return code;
}

// Checks go from the whole line to the details: syntax, help, the command's name, its arguments,
// options that exclude one another and then the command's own prepare. The first problem ends the
// run with a usage error, before RunSubcommand opens a session.
int RunLine(const std::vector<std::string>& args, TerminalBackend& backend) {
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
            // "help NAME" becomes "NAME --help" and takes the same path; words after the first are
            // dropped. An unknown name is refused below.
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
        // Tested before the argument and option checks, so --help works on a line that they would
        // refuse.
        if (line.Flag("--help")) {
            PrintSubcommandHelp(backend, *sub);
            return kSuccess;
        }
        if (line.arguments.size() > sub->maxArguments)
            return UsageError(backend, "too many arguments: " + line.arguments.back(), sub->name);
        if (line.Flag("--virtual") && line.Flag("--usb"))
            return UsageError(backend, "--virtual and --usb cannot both be given", sub->name);
        if (line.Flag("--usb") && line.Flag("--real-time"))
            return UsageError(backend, "--real-time is the virtual console's: not with --usb",
                              sub->name);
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

// While it lives: a reader that goes away (a pipe into `head`) makes writes fail instead of
// ending the program, so that the work is finished.
class IgnoreBrokenPipes {
  public:
    IgnoreBrokenPipes() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &old_);
    }
    ~IgnoreBrokenPipes() { sigaction(SIGPIPE, &old_, nullptr); }
    // A copy would put the old action back when it dies, while the first object still needs
    // SIGPIPE ignored.
    IgnoreBrokenPipes(const IgnoreBrokenPipes&) = delete;
    IgnoreBrokenPipes& operator=(const IgnoreBrokenPipes&) = delete;

  private:
    struct sigaction old_ {};
};

}  // namespace

int Run(const std::vector<std::string>& args) {
    IgnoreBrokenPipes pipes;
    sys::InterruptCatcher interrupts;
    TerminalBackend backend;
    ui::SetBackend(&backend);
    // Declared after the backend, so it is destroyed first and the UI is not left with a pointer
    // to a dead backend. The interrupt catcher and the SIGPIPE guard, declared earlier, outlive
    // both.
    struct Restore {
        ~Restore() { ui::SetBackend(nullptr); }
    } restore;
    int code = RunLine(args, backend);
    // A caught signal decides the exit code whatever the command returned, even success: SIGINT is
    // 2, which gives 130.
    if (const int signal = sys::InterruptSignal(); signal != 0) code = 128 + signal;
    // A script must not take lost lines for a run that went well.
    if (const int lost = backend.OutputLost(); lost != 0) {
        backend.Err(std::string("korvane-cli: standard output could not be written (") +
                    strerror(lost) + "): its lines are lost");
        // Only success is changed: a usage error or a signal's code says more than lost output.
        if (code == kSuccess) code = kFailed;
    }
    // Lost error output leaves nowhere to print a message, so the exit code alone tells of it.
    if (backend.ErrorOutputLost() != 0 && code == kSuccess) code = kFailed;
    return code;
}

}  // namespace cli
