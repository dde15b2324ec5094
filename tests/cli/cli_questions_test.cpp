// Every question the commands can ask, and every text they show while the user is to act at the
// cartridge, against the answers korvane-cli sets up for the command that runs the asking code:
// a question with no option that answers it would stop the command only when it is asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "cli/args.h"
#include "cli/subcommands.h"
#include "commands/c_dumpcart_twice.h"
#include "commands/c_fixgar.h"
#include "commands/c_playnsf.h"
#include "commands/c_ramcart.h"
#include "commands/c_regplay.h"
#include "commands/console_commands.h"
#include "debug/c_disasm.h"
#include "dialogs/plugin_selector.h"
#include "platform/ui/terminal/terminal_backend.h"
#include "romfiles/file_tools.h"
#include "romfiles/misc.h"

using ui::terminal::Ask;
using ui::terminal::Stop;
using ui::terminal::TerminalBackend;

namespace {

enum class Shown { File, Text, Question, Wait };

struct Asked {
    const char* command;
    Shown how;
    std::string text;  // as the user sees it
};

const Asked kAsked[] = {
    {"make-nes", Shown::File, kAskPrgSegment},
    {"make-nes", Shown::Text, kAskMapperNumber},
    {"make-nes", Shown::Question, kAskBattery},
    {"make-nes", Shown::Question, kAskVertical},
    {"make-nes", Shown::Question, kAskFourScreen},
    {"make-nes", Shown::Question, kAskReallyBattery},
    {"make-unif", Shown::File, kAskPrgSegment},
    {"make-unif", Shown::Question, kAskVertical},
    {"make-unif", Shown::Question, kAskFourScreen},
    {"make-unif", Shown::Question, kAskMapperMirroring},
    {"make-unif", Shown::Question, kAskBattery},
    {"make-unif", Shown::Question, kAskReallyBattery},
    {"make-unif", Shown::Text, kAskDumper},
    {"make-unif", Shown::Text, kAskCartName},
    {"make-unif", Shown::Text, kAskControllers},
    {"make-unif", Shown::Text, kAskDescription},
    {"split-nes", Shown::File, kAskImageToSplit},
    {"split-unif", Shown::File, kAskImageToSplit},
    {"break-banks", Shown::File, kAskFileToSplit},
    {"break-banks", Shown::Text, kAskBankSize},
    {"disasm", Shown::File, kAskCodeSegment},
    {"disasm", Shown::Text, kAskFileOffset},
    {"disasm", Shown::Text, kAskFirstAddress},
    {"disasm", Shown::File, kAskListingFile},
    {"disasm", Shown::Question, kAskInvalidOpcodes},
    // The user-defined plugin, the file name, the battery and the UNIF writer's questions.
    {"dump", Shown::Text, kAskInesMapper},
    {"dump", Shown::Text, kAskUnifBoard},
    {"dump", Shown::File, kAskPluginFile},
    {"dump", Shown::Text, kAskRomName},
    {"dump", Shown::Question, kAskReallyBattery},
    {"dump", Shown::Text, kAskDumper},
    {"dump", Shown::Text, kAskCartName},
    {"dump", Shown::Text, kAskControllers},
    {"dump", Shown::Text, kAskDescription},
    {"dump", Shown::Question, std::string(kAskThirdRead) + "\n$8000: 12 34"},
    {"ramcart", Shown::Question, kAskWrongMapper},
    {"ramcart", Shown::Wait, std::string(kTellSetMirroring) + "VERTICAL mirroring."},
    {"ramcart", Shown::Wait, kTellWriteProtect},
    {"ramcart", Shown::Wait, kTellProgramRunning},
    {"play-cart", Shown::Wait, kTellPlayingGame},
    {"run-plugin", Shown::Wait, kTellRunningPlugin},
    {"write-wram", Shown::File, kAskSramFile},
    {"fix-gar", Shown::Question, kAskGarDirection},
    {"fix-gar", Shown::File, kAskGarUpload},
    {"fix-gar", Shown::File, kAskGarDownload},
    {"play-nsf", Shown::File, kAskNsf},
    {"regplay", Shown::File, kAskRegisterDump},
    {"regplay", Shown::Question, kAskDumpType},
};

// A backend as korvane-cli's in a script (no terminal), with the answers `command` sets up for
// a command line that gives none of its options.
class Prepared {
  public:
    explicit Prepared(const char* command)
        : null_(open("/dev/null", O_RDWR)), backend_({null_, null_, null_}) {
        const cli::Subcommand* sub = cli::FindSubcommand(command);
        EXPECT_NE(sub, nullptr) << command;
        cli::CommandLine line;
        line.subcommand = command;
        if (sub) {
            EXPECT_EQ(sub->prepare(line, backend_), "") << command;
        }
    }
    ~Prepared() { close(null_); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // Why the question stopped the command; empty when it was answered.
    std::string Answer(Ask kind, const std::string& question) {
        std::string value;
        try {
            backend_.Take(kind, question, &value);
        } catch (const Stop& stop) {
            return stop.what();
        }
        return {};
    }
    bool Waits(const std::string& text) const { return backend_.HoldFor(text) != nullptr; }

  private:
    int null_;
    TerminalBackend backend_;
};

Ask KindOf(Shown how) {
    switch (how) {
        case Shown::File:
            return Ask::File;
        case Shown::Text:
            return Ask::Text;
        case Shown::Question:
        case Shown::Wait:
            break;
    }
    return Ask::Question;
}

TEST(CliQuestions, EveryQuestionACommandAsksHasAnOptionThatAnswersIt) {
    for (const Asked& a : kAsked) {
        Prepared p(a.command);
        if (a.how == Shown::Wait) {
            EXPECT_TRUE(p.Waits(a.text)) << a.command << ": " << a.text;
            continue;
        }
        // Answered, left at its default, or missing with the option that gives it named; never a
        // question that nothing given to the command could answer.
        const std::string stop = p.Answer(KindOf(a.how), a.text);
        EXPECT_EQ(stop.find("unexpected question"), std::string::npos)
            << a.command << ": " << a.text << "\n"
            << stop;
    }
}

TEST(CliQuestions, AQuestionOfAnotherCommandIsNotTakenForOne) {
    Prepared nes("make-nes");
    EXPECT_NE(nes.Answer(Ask::File, kAskNsf).find("unexpected question"), std::string::npos);
    EXPECT_NE(nes.Answer(Ask::Question, kAskInvalidOpcodes).find("unexpected question"),
              std::string::npos);
    EXPECT_FALSE(Prepared("make-nes").Waits(kTellPlayingGame));
}

}  // namespace
