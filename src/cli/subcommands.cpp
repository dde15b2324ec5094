/*
 * Runs the client's dialog-driven commands from a command line. A Prepare function first checks
 * option values, then registers with the terminal backend the answers to the questions its command
 * may ask; it returns an error text, or an empty string when the run may go ahead. The run
 * function in the same table row receives only the backend, so the answers must be registered
 * before it starts. verify registers none: its Prepare function leaves the file names in
 * file-level strings for RunVerify. Subcommands holds the rows that tie these together, and
 * FindSubcommand picks one by name.
 */
#include "cli/subcommands.h"

#include <cstdio>
#include <optional>

#include "cli/dialog_answers.h"
#include "cli/dump_twice.h"
#include "cli/plugin_list.h"
#include "cli/verify_against.h"
#include "commands/c_fixgar.h"
#include "commands/c_makenes.h"
#include "commands/c_playnsf.h"
#include "commands/c_ramcart.h"
#include "commands/c_regplay.h"
#include "commands/console_commands.h"
#include "debug/c_disasm.h"
#include "dialogs/plugin_selector.h"
#include "dumpdb/dumpdb_verify.h"
#include "platform/sys/files.h"
#include "platform/sys/number.h"
#include "romfiles/file_tools.h"
#include "romfiles/misc.h"
#include "startup/nes_info.h"

namespace cli {
namespace {

using ui::terminal::Ask;
using ui::terminal::HoldRule;
using ui::terminal::Reply;
using ui::terminal::TerminalBackend;

// --- the answers ---

std::optional<std::string> Argument(const CommandLine& line, size_t index) {
    if (index < line.arguments.size()) return line.arguments[index];
    return std::nullopt;
}

// A file the command asks for with the chooser whose title holds `title`.
void FileReply(TerminalBackend& b, const char* title, std::string option,
               std::optional<std::string> value) {
    b.AddReply({Ask::File, title, std::move(option), std::move(value)});
}

// A prompt answered by an option; an optional one is left at its default (cancelled) when the
// option is not given. `check` is the option's rule, for an answer typed on the terminal.
void TextReply(TerminalBackend& b, const CommandLine& line, const char* question,
               const char* option, const char* value, bool optional,
               ui::terminal::AnswerCheck check = {}) {
    // The third field is the wording that names the option, such as "--size BYTES", and the fourth
    // is the value given with it, or none. When the caller passes no check, an empty function goes
    // along and typed text gets no rule from here.
    b.AddReply(
        {Ask::Text, question, std::string(option) + " " + value, line.Value(option), optional},
        std::move(check));
}

// A yes/no question that a flag answers: yes with the flag, no without.
void FlagReply(TerminalBackend& b, const CommandLine& line, const char* question,
               const char* flag) {
    // The value is always set, so leaving the flag out is itself the answer no. In ConfirmReply,
    // leaving both flags out gives no answer.
    b.AddReply({Ask::Question, question, flag, line.Flag(flag) ? "yes" : "no"});
}

// A question that asks the user to confirm: --yes or --no, for every time it is asked.
void ConfirmReply(TerminalBackend& b, const CommandLine& line, const char* question) {
    // Stays empty when neither flag is given, so a confirmation is not silently taken for yes or
    // no. If both were given, --no would win because it is tested last; the callers run CheckYesNo
    // first to refuse that pair.
    std::optional<std::string> value;
    if (line.Flag("--yes")) value = "yes";
    if (line.Flag("--no")) value = "no";
    b.AddReply({Ask::Question, question, "--yes or --no", value, false, true});
}

void PluginReply(TerminalBackend& b, const CommandLine& line) {
    b.AddReply({Ask::Choice, "", "--plugin CATEGORY/NAME or --plugin NUMBER (korvane-cli plugins)",
                line.Value("--plugin")});
}

// The questions of the UNIF writer after the board: all of them may be left at their defaults.
void UnifReplies(TerminalBackend& b, const CommandLine& line) {
    TextReply(b, line, kAskDumper, "--dumper", "NAME", true);
    TextReply(b, line, kAskCartName, "--cart-name", "NAME", true);
    TextReply(b, line, kAskControllers, "--controllers", "LIST", true);
    TextReply(b, line, kAskDescription, "--description", "TEXT", true);
}

// --- checks of option values ---

// The rule of a number option, for its value and for the same answer typed on the terminal.
std::string NumberProblem(const char* option, const std::string& text, sys::Notation notation,
                          long long low, long long high) {
    // An empty result means the value is good. WholeNumber is tested first, so the range is looked
    // at only after a successful parse. Both bounds are included: with 0 to 255, "255" passes
    // while "256" gives "--mapper 256: not a number from 0 to 255".
    long long value = 0;
    if (!sys::WholeNumber(text, notation, &value) || value < low || value > high)
        return std::string(option) + " " + text + ": not a number from " + std::to_string(low) +
               " to " + std::to_string(high);
    return {};
}

ui::terminal::AnswerCheck NumberRule(const char* option, sys::Notation notation, long long low,
                                     long long high) {
    // Captures by copy, since the rule outlives the call that makes it. Of option only the pointer
    // is copied, so it must name a string that lives as long as the rule; the callers pass
    // literals.
    return
        [=](const std::string& text) { return NumberProblem(option, text, notation, low, high); };
}

std::string CheckNumber(const CommandLine& line, const char* option, sys::Notation notation,
                        long long low, long long high) {
    std::optional<std::string> text = line.Value(option);
    // An option that was not given passes here; whether it may be missing is settled by the reply
    // registered for it.
    return text ? NumberProblem(option, *text, notation, low, high) : std::string();
}

std::string CheckYesNo(const CommandLine& line) {
    if (line.Flag("--yes") && line.Flag("--no")) return "--yes and --no cannot both be given";
    return {};
}

std::string CheckTime(const CommandLine& line) {
    // The upper bound is 31,536,000 seconds, a year of 365 days. It fits a 32-bit unsigned, so the
    // casts made for SetHoldSeconds lose nothing. Zero is allowed.
    return CheckNumber(line, "--time", sys::Notation::Decimal, 0, 24LL * 3600 * 365);
}

// Registers the wait on the message that stays up while something runs and, when --time was given,
// how long it lasts: --time 90 sets 90 seconds. The parse result is not looked at, because each
// caller has run CheckTime first; a new caller has to do the same, or a bad text would pass
// unnoticed.
void PlayUntilOk(TerminalBackend& b, const CommandLine& line, const char* waitText) {
    b.AddHold({waitText, true});
    if (std::optional<std::string> t = line.Value("--time")) {
        long long seconds = 0;
        sys::WholeNumber(*t, sys::Notation::Decimal, &seconds);
        b.SetHoldSeconds(static_cast<unsigned>(seconds));
    }
}

// --- the subcommands ---

std::string PrepareMakeNes(const CommandLine& line, TerminalBackend& b) {
    // Option values are checked before any reply is registered, so a bad one ends the subcommand
    // with nothing prepared. The classic iNES header has eight bits for the mapper number, hence 0
    // to 255.
    if (std::string e = CheckNumber(line, "--mapper", sys::Notation::Decimal, 0, 255); !e.empty())
        return e;
    if (std::string e = CheckYesNo(line); !e.empty()) return e;
    FileReply(b, kAskPrgSegment, "the PRG file (argument)", Argument(line, 0));
    // The range is given again as a rule because the check above sees only the command line:
    // without --mapper the answer may be typed on the terminal, and 300 has to be refused there
    // too.
    TextReply(b, line, kAskMapperNumber, "--mapper", "N", false,
              NumberRule("--mapper", sys::Notation::Decimal, 0, 255));
    FlagReply(b, line, kAskBattery, "--battery");
    FlagReply(b, line, kAskVertical, "--vertical");
    FlagReply(b, line, kAskFourScreen, "--four-screen");
    // A question apart from the --battery one: that flag claims battery-backed RAM, this answer
    // confirms the claim. --battery alone therefore leaves the confirmation without a value.
    ConfirmReply(b, line, kAskReallyBattery);
    return {};
}

std::string PrepareMakeUnif(const CommandLine& line, TerminalBackend& b) {
    if (std::string e = CheckYesNo(line); !e.empty()) return e;
    PluginReply(b, line);
    FileReply(b, kAskPrgSegment, "the PRG file (argument)", Argument(line, 0));
    FlagReply(b, line, kAskVertical, "--vertical");
    FlagReply(b, line, kAskFourScreen, "--four-screen");
    FlagReply(b, line, kAskMapperMirroring, "--mapper-mirroring");
    FlagReply(b, line, kAskBattery, "--battery");
    ConfirmReply(b, line, kAskReallyBattery);
    UnifReplies(b, line);
    return {};
}

// Serves both split-nes and split-unif, which use the same chooser title.
std::string PrepareSplit(const CommandLine& line, TerminalBackend& b) {
    FileReply(b, kAskImageToSplit, "the image file (argument)", Argument(line, 0));
    return {};
}

std::string PrepareBreakBanks(const CommandLine& line, TerminalBackend& b) {
    // C notation takes 0x4000, 040000 and 16384 as the same size. The lower bound keeps out a size
    // of zero; the upper one is 1 TiB, written with 1LL because shifting a 32-bit int by 40 is
    // undefined.
    if (std::string e = CheckNumber(line, "--size", sys::Notation::C, 1, 1LL << 40); !e.empty())
        return e;
    FileReply(b, kAskFileToSplit, "the file to cut (argument)", Argument(line, 0));
    TextReply(b, line, kAskBankSize, "--size", "BYTES", false,
              NumberRule("--size", sys::Notation::C, 1, 1LL << 40));
    return {};
}

std::string PrepareDisasm(const CommandLine& line, TerminalBackend& b) {
    if (std::string e = CheckNumber(line, "--offset", sys::Notation::C, 0, 1LL << 40); !e.empty())
        return e;
    // The 6502 has 16-bit addresses, so 0xFFFF is the last start accepted and 0x10000 is refused.
    // The file offset is a position in the file, not an address, and has a far higher limit.
    if (std::string e = CheckNumber(line, "--address", sys::Notation::C, 0, 0xFFFF); !e.empty())
        return e;
    FileReply(b, kAskCodeSegment, "the binary file (first argument)", Argument(line, 0));
    // Offset and address are both optional: left out, they stay at the defaults, which the help
    // gives as 0 and 0x8000.
    TextReply(b, line, kAskFileOffset, "--offset", "N", true,
              NumberRule("--offset", sys::Notation::C, 0, 1LL << 40));
    TextReply(b, line, kAskFirstAddress, "--address", "N", true,
              NumberRule("--address", sys::Notation::C, 0, 0xFFFF));
    FileReply(b, kAskListingFile, "the listing file (second argument)", Argument(line, 1));
    FlagReply(b, line, kAskInvalidOpcodes, "--invalid-opcodes");
    return {};
}

std::string PrepareNothing(const CommandLine&, TerminalBackend&) {
    return {};
}

// Unlike in make-nes, --mapper has no range rule here: the help gives -1 and 999 meanings of their
// own, which 0 to 255 would refuse. The answers for the user-defined plugin are registered
// whatever plugin is chosen, since --plugin is only passed on as text at this point.
std::string PrepareDump(const CommandLine& line, TerminalBackend& b) {
    if (std::string e = CheckYesNo(line); !e.empty()) return e;
    PluginReply(b, line);
    // The user-defined plugin's questions.
    TextReply(b, line, kAskInesMapper, "--mapper", "N", true);
    TextReply(b, line, kAskUnifBoard, "--board", "NAME", true);
    FileReply(b, kAskPluginFile, "--plugin-file FILE", line.Value("--plugin-file"));
    TextReply(b, line, kAskRomName, "--name", "BASE", false);
    ConfirmReply(b, line, kAskReallyBattery);
    UnifReplies(b, line);
    // Besides the answer about a third read, this stores --read-twice, which RunDumpCart looks at
    // when the dump starts; the flag reaches it in no other way.
    PrepareReadTwice(line, b);
    return {};
}

std::string PrepareRamCart(const CommandLine& line, TerminalBackend& b) {
    if (std::string e = CheckYesNo(line); !e.empty()) return e;
    if (std::string e = CheckTime(line); !e.empty()) return e;
    PluginReply(b, line);
    // Each loader has a chooser of its own.
    FileReply(b, "", "the image file (argument)", Argument(line, 0));
    ConfirmReply(b, line, kAskWrongMapper);
    // What the user does at the cartridge before pressing OK.
    b.AddHold({kTellSetMirroring, false});
    b.AddHold({kTellWriteProtect, false});
    PlayUntilOk(b, line, kTellProgramRunning);
    return {};
}

std::string PreparePlayCart(const CommandLine& line, TerminalBackend& b) {
    if (std::string e = CheckTime(line); !e.empty()) return e;
    PlayUntilOk(b, line, kTellPlayingGame);
    return {};
}

std::string PrepareRunPlugin(const CommandLine& line, TerminalBackend& b) {
    if (std::string e = CheckTime(line); !e.empty()) return e;
    PluginReply(b, line);
    PlayUntilOk(b, line, kTellRunningPlugin);
    return {};
}

std::string PrepareWriteWram(const CommandLine& line, TerminalBackend& b) {
    PluginReply(b, line);
    FileReply(b, kAskSramFile, "the save file (argument)", Argument(line, 0));
    return {};
}

std::string PrepareFixGar(const CommandLine& line, TerminalBackend& b) {
    std::optional<std::string> up = line.Value("--upload");
    std::optional<std::string> down = line.Value("--download");
    // Refused here because the direction question takes one answer, and the tests below would let
    // --download win.
    if (up && down) return "--upload and --download cannot both be given";
    std::optional<std::string> direction;
    if (up) direction = "yes";
    if (down) direction = "no";
    // Yes means upload. With --upload a.bin the direction is yes, the upload chooser gets a.bin
    // and the download chooser has no value; with neither option all three are without an answer.
    b.AddReply({Ask::Question, kAskGarDirection, "--upload FILE or --download FILE", direction});
    FileReply(b, kAskGarUpload, "--upload FILE", up);
    FileReply(b, kAskGarDownload, "--download FILE", down);
    return {};
}

// The song count of an NSF file's header; none when the file has no whole header.
std::optional<int> SongCount(const std::string& path) {
    // Opened as the command opens it, so that a FIFO is refused here too instead of waiting.
    FilePtr in = sys::OpenInput(path);
    // An NSF header is 128 bytes long and holds the number of songs in byte 6. A file that cannot
    // be opened or is shorter gives no count, which the caller takes as nothing to compare with,
    // not as zero songs.
    unsigned char header[128];
    if (!in || std::fread(header, 1, sizeof header, in.get()) != sizeof header) return std::nullopt;
    return header[6];
}

std::string PreparePlayNsf(const CommandLine& line, TerminalBackend& b) {
    if (std::string e = CheckTime(line); !e.empty()) return e;
    if (std::string e = CheckNumber(line, "--song", sys::Notation::Decimal, 1, 255); !e.empty())
        return e;
    std::optional<int> song;
    if (std::optional<std::string> text = line.Value("--song")) {
        long long value = 0;
        // Cannot fail after CheckNumber accepted the same text, and 1 to 255 fits an int. The
        // limit of 255 matches the one-byte count in the header.
        sys::WholeNumber(*text, sys::Notation::Decimal, &value);
        song = static_cast<int>(value);
        // Checked before the upload, which can take long on the device.
        if (std::optional<std::string> file = Argument(line, 0)) {
            std::optional<int> songs = SongCount(*file);
            // A count of 0 is treated as one song, so --song 1 is accepted for such a file and
            // --song 2 is refused with "holds 0 songs". With a count of 12, song 12 passes and 13
            // does not, as songs are numbered from 1.
            if (songs && *song > std::max(*songs, 1))
                return "--song " + *text + ": " + *file + " holds " + std::to_string(*songs) +
                       " song" + (*songs == 1 ? "" : "s");
        }
    }
    FileReply(b, kAskNsf, "the NSF file (argument)", Argument(line, 0));
    AnswerNsfPlayer(b, song);
    // Only the length is set here: the wait belongs to the player's dialog, which AnswerNsfPlayer
    // works, so PlayUntilOk with its message text is not used. CheckTime has already accepted the
    // number.
    if (std::optional<std::string> t = line.Value("--time")) {
        long long seconds = 0;
        sys::WholeNumber(*t, sys::Notation::Decimal, &seconds);
        b.SetHoldSeconds(static_cast<unsigned>(seconds));
    }
    return {};
}

std::string PrepareRegPlay(const CommandLine& line, TerminalBackend& b) {
    if (line.Flag("--nes") && line.Flag("--vrc7")) return "--nes and --vrc7 cannot both be given";
    // The type question takes yes for the NES dump and no for the VRC7 one. With neither flag it
    // has no prepared answer; the type is not guessed from the file.
    std::optional<std::string> kind;
    if (line.Flag("--nes")) kind = "yes";
    if (line.Flag("--vrc7")) kind = "no";
    FileReply(b, kAskRegisterDump, "the register dump (argument)", Argument(line, 0));
    b.AddReply({Ask::Question, kAskDumpType, "--nes or --vrc7", kind});
    return {};
}

int ListPlugins(TerminalBackend& b) {
    std::string listing = CatalogueListing();
    // The empty test comes first because back() on an empty string is undefined. One newline at
    // most is removed, and a listing that was only a newline then counts as empty and gets the
    // message below.
    if (!listing.empty() && listing.back() == '\n') listing.pop_back();
    b.Out(listing.empty() ? "The catalogue holds no plugins." : listing);
    // Success is 1 here, not the exit code 0. RunVerify does the same: equal images return 1 where
    // the help promises exit code 0.
    return 1;
}

// Options that several rows share are defined once and copied into each, so their wording cannot
// drift apart. A null second field marks a flag without a value; otherwise it is the placeholder
// for the value.
const OptionSpec kYes{"--yes", nullptr, "answer yes to the questions that ask to confirm"};
const OptionSpec kNo{"--no", nullptr, "answer no to the questions that ask to confirm"};
const OptionSpec kPlugin{"--plugin", "P",
                         "the plugin: CATEGORY/NAME, a NAME, or its number in korvane-cli plugins"};
const OptionSpec kTime{"--time", "SECONDS",
                       "how long to wait before pressing OK (default: until Enter; needed when "
                       "standard input is not a terminal)"};
const OptionSpec kDumper{"--dumper", "NAME", "UNIF: the dumper's name (default: the built-in one)"};
const OptionSpec kCartName{"--cart-name", "NAME", "UNIF: the cartridge's name (default: none)"};
const OptionSpec kControllers{"--controllers", "LIST",
                              "UNIF: controllers used, e.g. \"0 1\" (0 joypad, 1 zapper, 2 ROB, "
                              "3 Arkanoid, 4 PowerPad, 5 FourScore; default: none)"};
const OptionSpec kDescription{"--description", "TEXT", "UNIF: a description (default: none)"};

// verify: the image and the database named on the command line.
std::string g_verifyImage;
// Like its neighbours, written by PrepareVerify and read by RunVerify, which gets only the
// backend. A successful PrepareVerify sets all three.
std::string g_verifyDatabase;
std::string g_verifyAgainst;  // empty: checked against the database

std::string PrepareVerify(const CommandLine& line, TerminalBackend&) {
    std::optional<std::string> image = Argument(line, 0);
    // verify registers no replies, so no chooser would ask for a missing image; it has to be
    // refused here.
    if (!image) return "the image to check is missing";
    g_verifyImage = *image;
    g_verifyDatabase = line.Value("--database").value_or("");
    g_verifyAgainst = line.Value(kAgainstOption).value_or("");
    if (!g_verifyAgainst.empty() && line.Value("--database"))
        return "--against and --database cannot both be given";
    return {};
}

// The check's lines; each outcome has an exit code of its own.
int RunVerify(TerminalBackend& b) {
    std::vector<std::string> lines;
    if (!g_verifyAgainst.empty()) {
        const ImageComparison result = CompareImageFiles(g_verifyImage, g_verifyAgainst, &lines);
        // The lines are printed before the result is judged, so they are seen even when the run is
        // then stopped by the throw.
        for (const std::string& line : lines) b.Out(line);
        if (result == ImageComparison::kUnreadable)
            throw ui::terminal::Stop(kVerifyNotChecked, "nothing was checked");
        return result == ImageComparison::kSame ? 1 : 0;
    }
    const int code = VerifyImageFile(g_verifyImage, g_verifyDatabase, &lines);
    for (const std::string& line : lines) b.Out(line);
    // The returned number can tell only success from failure, exit codes 0 and 1. The outcomes
    // that the help lists as 3 and 4 are therefore thrown as a Stop that carries the code. A
    // result that is neither these nor a match returns 0, which is exit code 1.
    if (code == kVerifyNotKnown)
        throw ui::terminal::Stop(kVerifyNotKnown, "the image is not in the dump database");
    if (code == kVerifyNotChecked)
        throw ui::terminal::Stop(kVerifyNotChecked, "nothing was checked");
    return code == kVerifyMatch ? 1 : 0;
}

}  // namespace

const std::vector<Subcommand>& Subcommands() {
    // Built on the first call and not changed afterwards, so this reference and the pointers from
    // FindSubcommand stay valid while the program runs. The fields are positional, so a new one in
    // Subcommand has to be placed in every row. The client's commands take no parameters, hence
    // the lambdas that drop the backend; RunVerify and ListPlugins use it and stand in the table
    // directly.
    static const std::vector<Subcommand> table = {
        {"make-nes",
         "Make .NES: an iNES image from a PRG file and the CHR file beside it",
         "PRG-FILE --mapper N [--battery --yes] [--vertical] [--four-screen]",
         "The .chr file of the same name is taken when it is there (else CHR RAM). The image is\n"
         "written next to the PRG file. --battery is confirmed with --yes.",
         {{"--mapper", "N", "the iNES mapper number"},
          {"--battery", nullptr, "battery-backed RAM"},
          {"--vertical", nullptr, "vertical mirroring (else horizontal)"},
          {"--four-screen", nullptr, "4-screen VRAM"},
          kYes,
          kNo},
         1,
         Needs::Files,
         false,
         false,
         PrepareMakeNes,
         [](TerminalBackend&) { return CMD_MAKENES(); }},
        {"make-unif",
         "Make .UNIF: a UNIF image for a board from a PRG file and the CHR file beside it",
         "PRG-FILE --plugin P [mirroring and battery options] [UNIF options]",
         "The board is the name of the chosen dump plugin. The image is written next to the\n"
         "PRG file. --battery is confirmed with --yes.",
         {kPlugin,
          {"--vertical", nullptr, "vertical mirroring"},
          {"--four-screen", nullptr, "4-screen VRAM"},
          {"--mapper-mirroring", nullptr, "mapper-controlled mirroring"},
          {"--battery", nullptr, "battery-backed RAM"},
          kYes,
          kNo,
          kDumper,
          kCartName,
          kControllers,
          kDescription},
         1,
         Needs::Catalogue,
         false,
         false,
         PrepareMakeUnif,
         [](TerminalBackend&) { return CMD_MAKEUNIF(); }},
        {"split-nes",
         "Split .NES: cut an iNES image into its PRG and CHR files",
         "IMAGE.nes",
         "The pieces go to the PRG and CHR directories of the settings.",
         {},
         1,
         Needs::Files,
         true,
         false,
         PrepareSplit,
         [](TerminalBackend&) { return CMD_SPLITNES(); }},
        {"split-unif",
         "Split .UNIF: show a UNIF image's board and write its PRG and CHR chunks to files",
         "IMAGE.unf",
         "The pieces go to the PRG and CHR directories of the settings.",
         {},
         1,
         Needs::Files,
         true,
         false,
         PrepareSplit,
         [](TerminalBackend&) { return CMD_SPLITUNIF(); }},
        {"break-banks",
         "Break Banks: cut a file into banks of equal size, one file per bank",
         "FILE --size BYTES",
         "The banks are written next to the file.",
         {{"--size", "BYTES", "the bank size (decimal, 0x hexadecimal or 0 octal)"}},
         1,
         Needs::Files,
         true,
         false,
         PrepareBreakBanks,
         [](TerminalBackend&) { return CMD_BREAKBANK(); }},
        {"disasm",
         "Disassemble: a 6502 listing of a binary file",
         "BINARY LISTING [--offset N] [--address N] [--invalid-opcodes]",
         "The listing covers the code from the offset to the end of the file or of the address\n"
         "space.",
         {{"--offset", "N", "the file offset to begin at (default 0)"},
          {"--address", "N", "the address of the first instruction (default 0x8000)"},
          {"--invalid-opcodes", nullptr, "decode the undocumented opcodes too"}},
         2,
         Needs::Files,
         true,
         false,
         PrepareDisasm,
         [](TerminalBackend&) { return CMD_DISASM(); }},
        {"info",
         "NES Info: the console BIOS's version text",
         "",
         "",
         {},
         0,
         Needs::Device,
         true,
         false,
         PrepareNothing,
         [](TerminalBackend&) { return CMD_NESINFO(); }},
        {"dump",
         "Dump Cart: read the cartridge through a dump plugin into raw files and images",
         "--plugin P --name BASE [--yes|--no] [--read-twice [--third-read]] [UNIF options]",
         "The files go to the directories of the settings; the .NES and UNIF images as the\n"
         "settings choose. A battery found on the cartridge is confirmed with --yes.\n"
         "For the user-defined plugin: --plugin-file FILE (in the plugin directory), --mapper N\n"
         "(-1 skips the .NES, 999 both images) and --board NAME.",
         {kPlugin,
          {"--name", "BASE", "the base name of the files (no extension)"},
          kYes,
          kNo,
          {"--plugin-file", "FILE", "user-defined plugin: the plugin file"},
          {"--mapper", "N", "user-defined plugin: the iNES mapper number"},
          {"--board", "NAME", "user-defined plugin: the UNIF board name"},
          {kReadTwiceFlag, nullptr,
           "read the cartridge twice and compare (the second read takes as long as the first); "
           "reads that differ make no image, are told on standard error and exit with 1"},
          {kThirdReadFlag, nullptr,
           "when the reads differ, read a third time and settle each byte by majority"},
          kDumper,
          kCartName,
          kControllers,
          kDescription},
         0,
         Needs::Device,
         true,
         false,
         PrepareDump,
         [](TerminalBackend&) { return RunDumpCart(); }},
        {"ramcart",
         "RAM Cart: load an iNES image into a RAM or flash cartridge and run it",
         "IMAGE.nes --plugin P [--yes|--no] [--time SECONDS]",
         "A mapper the loader does not expect is loaded with --yes. The game runs until --time\n"
         "ends (or Enter); then OK is pressed, as in the desktop client.",
         {kPlugin, kYes, kNo, kTime},
         1,
         Needs::Device,
         true,
         true,
         PrepareRamCart,
         [](TerminalBackend&) { return CMD_RAMCART(); }},
        {"play-cart",
         "Play Cart: run the cartridge in the slot",
         "[--time SECONDS]",
         "The cartridge runs until --time ends (or Enter); then OK is pressed as in the client.",
         {kTime},
         0,
         Needs::Device,
         true,
         true,
         PreparePlayCart,
         [](TerminalBackend&) { return CMD_PLAYCART(); }},
        {"run-plugin",
         "Run Plugin: run a stand-alone plugin on the console",
         "--plugin P [--time SECONDS]",
         "The plugin runs until --time ends (or Enter); then OK is pressed as in the client.",
         {kPlugin, kTime},
         0,
         Needs::Device,
         true,
         true,
         PrepareRunPlugin,
         [](TerminalBackend&) { return CMD_RUNPLUG(); }},
        {"write-wram",
         "Write WRAM: write a save file into the cartridge's battery RAM",
         "SAVE.sav --plugin P",
         "",
         {kPlugin},
         1,
         Needs::Device,
         true,
         false,
         PrepareWriteWram,
         [](TerminalBackend&) { return CMD_WRITEWRAM(); }},
        {"fix-gar",
         "Fix GAR: copy a Game Action Replay's 2 KiB program to or from a file",
         "--upload FILE | --download FILE",
         "",
         {{"--upload", "FILE", "write the file's program into a broken Game Action Replay"},
          {"--download", "FILE", "read a working Game Action Replay's program into the file"}},
         0,
         Needs::Device,
         true,
         false,
         PrepareFixGar,
         [](TerminalBackend&) { return CMD_FIXGAR(); }},
        {"play-nsf",
         "Play NSF: upload an NSF file and play its start song (or --song N)",
         "FILE.nsf [--song N] [--time SECONDS]",
         "The song plays until --time ends (or Enter); then Exit is pressed as in the client.",
         {{"--song", "N", "the song to play (default: the file's start song)"}, kTime},
         1,
         Needs::Device,
         true,
         true,
         PreparePlayNsf,
         [](TerminalBackend&) { return CMD_PLAYNSF(); }},
        {"regplay",
         "Play Regdump: play a log of sound-register writes (NES APU or VRC7)",
         "FILE (--nes | --vrc7)",
         "",
         {{"--nes", nullptr, "a standard NES (APU) register dump"},
          {"--vrc7", nullptr, "a VRC7 register dump"}},
         1,
         Needs::Device,
         true,
         false,
         PrepareRegPlay,
         [](TerminalBackend&) { return CMD_REGPLAY(); }},
        {"verify",
         "Check an iNES image against the dump database: which cartridge, and whether it is good",
         "IMAGE.nes [--database FILE | --against OTHER.nes]",
         "Exit codes:\n"
         "  0  every chip matches a known cartridge, and the header agrees with the list\n"
         "  1  a chip differs, the header's board or mirroring disagrees, or a chip is\n"
         "     overdumped\n"
         "  2  a usage error\n"
         "  3  the image is not in the dump database\n"
         "  4  nothing was checked: the database or the image cannot be used\n"
         "With --against, the two images are compared chip by chip instead: exit code 0\n"
         "when they are the same, 1 when they differ, 4 when one cannot be read.",
         {{"--database", "FILE", "the dump database (default: the one of the settings)"},
          {kAgainstOption, "OTHER.nes", "compare with another image of the same cartridge"}},
         1,
         Needs::Files,
         true,
         false,
         PrepareVerify,
         RunVerify},
        {"plugins",
         "List the plugin catalogue as the plugin selector shows it, numbered for --plugin",
         "",
         "",
         {},
         0,
         Needs::Catalogue,
         true,
         false,
         PrepareNothing,
         ListPlugins},
    };
    return table;
}

const Subcommand* FindSubcommand(const std::string& name) {
    // An exact match, letter case included; name is a std::string, so texts are compared, not
    // pointers. The loop variable must stay a reference: with a copy, the returned address would
    // dangle.
    for (const Subcommand& s : Subcommands())
        if (name == s.name) return &s;
    // Null means that no row has this name, so the caller must test the result before using it.
    return nullptr;
}

}  // namespace cli
