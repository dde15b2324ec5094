// "Dump Cart": the dump plugin streams the cartridge; its blocks become raw files, a CRC report
// and, at the end, the .nes and UNIF images.
#include <cstdio>
#include <memory>
#include <string>

#include "commands/c_dumpcart_twice.h"
#include "commands/console_commands.h"
#include "commands/dump_settings.h"
#include "commands/dump_stream.h"
#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "dumpdb/dumpdb_verify.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "romfiles/misc.h"
#include "state/catalogue.h"
#include "state/crc32.h"
#include "state/settings.h"

namespace {

using File = FilePtr;

constexpr const char* kCaption = "USB Korvane - Dump Cart";

// The longest file name most file systems take, and the longest extension added to the base.
constexpr size_t kNameMax = 255;
constexpr size_t kLongestExtension = 4;
// A second and third read keep their files as base + ".2.prg" and so on.
constexpr size_t kLongestLaterReadExtension = 6;

// Block types of the stream that carry data; they index the raw files below.
enum Piece { kPrg = 1, kChr = 2, kWram = 3 };

struct DumpState {
    std::string plugin;
    std::string base;
    File report;
    std::string reportPath;
    bool reportFailed = false;
    int interval = 0;  // KB between resets, 0 = never
    int counter = 0;   // KB since the last reset
    // The raw files this dump wrote, by block type: only these go into its images.
    bool wrote[4] = {};
    std::string paths[4];
};

// The base name becomes a file name in each directory of the settings: a folder part, a name that
// means a folder, or control bytes would put files elsewhere or give names no one can type.
bool IsPlainName(const std::string& name) {
    if (name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// One line per raw file. After the first failed write the report is left as it is, and the user
// is told at the end; the dump does not depend on it.
void ReportLine(DumpState& s, const char* extension, uint32_t crc) {
    if (!s.report || s.reportFailed) return;
    if (fprintf(s.report.get(), "%s%s %08X\n", s.base.c_str(), extension, crc) < 0 ||
        fflush(s.report.get()) != 0)
        s.reportFailed = true;
}

void CloseReport(DumpState& s) {
    if (!s.report) return;
    if (fclose(s.report.release()) != 0) s.reportFailed = true;
    if (s.reportFailed) StatusText("Unable to write the CRC report %s!", s.reportPath.c_str());
}

// The reset that the plugin's interval asks for; false when the stream broke off.
bool ResetExchange(DumpState& s) {
    s.counter = 0;
    return DumpResetExchange(s.plugin, &s.interval);
}

enum class BlockResult { Done, Failed, Reported };

BlockResult WriteFailed() {
    StatusText("Unable to write output file!");
    StatusOK();
    return BlockResult::Reported;
}

BlockResult DumpBlock(DumpState& s, int type, int kb) {
    static const char* const kExtension[] = {"", ".prg", ".chr", ".sav"};
    static const char* const kFormat[] = {"", "Dumping %iK PRG ROM...", "Dumping %iK CHR ROM...",
                                          "Dumping %iK WRAM..."};
    const std::string& directory = type == 1 ? Path_PRG : type == 2 ? Path_CHR : Path_WRAM;
    StatusText(kFormat[type], kb);
    std::string path = directory + s.base + kExtension[type];
    File file = sys::OpenOutput(path, true);
    if (!file) {
        StatusText("Unable to open output file!");
        StatusOK();
        return BlockResult::Reported;
    }
    s.wrote[type] = true;
    s.paths[type] = path;
    for (int k = 0; k < kb; ++k) {
        for (int i = 0; i < 1024; ++i) {
            uint8_t byte = 0;
            if (!ReadByte(&byte)) return BlockResult::Failed;
            fputc(byte, file.get());
        }
        // A full disk must not end in a dump reported as complete.
        if (ferror(file.get())) return WriteFailed();
        if (s.interval != 0 && ++s.counter >= s.interval && !ResetExchange(s))
            return BlockResult::Failed;
        StatusPercent(k * 100 / kb);
    }
    if (fflush(file.get()) != 0) return WriteFailed();
    StatusPercent(100);
    StatusText("...done!");
    if (s.report) ReportLine(s, kExtension[type], GetCRC(file.get()));
    return BlockResult::Done;
}

// Tells the user where the dumped data is when no image took it in full.
void SayWhereTheDataIs(const DumpState& s, const std::string& why) {
    std::string text = why;
    std::string files;
    for (int type : {kPrg, kChr, kWram})
        if (s.wrote[type]) files += "\n" + s.paths[type];
    if (!files.empty()) text += "\n\nThe dumped data is kept in:" + files;
    ui::MessageBox(topHWnd, text, kCaption, ui::BoxKind::Warning);
}

// The images at the end of a complete stream. A raw file is removed only when an image that holds
// all of it was written, and every image asked for was; otherwise it stays and the user is told
// where. False when an image asked for could not be written.
bool BuildImages(DumpState& s, int mapper, const std::string& board, int wram, uint8_t mirroring) {
    const bool wantNes = mapper != -1;
    const bool wantUnif = MakeUnif == 1;
    if (!wantNes && !wantUnif) {
        if (SaveFiles == 0)
            SayWhereTheDataIs(s,
                              "This plugin makes no .NES image and UNIF images are turned off, so "
                              "no image was written.");
        return true;
    }
    // An image must not take a .prg that an earlier dump left under the same name.
    if (!s.wrote[kPrg]) {
        SayWhereTheDataIs(s, "The cartridge sent no PRG data, so no image was written.");
        return true;
    }
    const int vertical = !(mirroring & 1);
    const int fourScreen = (mirroring >> 1) & 1;
    const int mapperControlled = (mirroring >> 2) & 1;
    ImageInputs nes;
    ImageInputs unif;
    nes.takeChr = unif.takeChr = s.wrote[kChr];
    const bool nesOk = wantNes && WriteNES(s.base, mapper, wram, vertical, fourScreen, &nes);
    const bool unifOk =
        wantUnif && WriteUNIF(s.base, board, wram, vertical, fourScreen, mapperControlled, &unif);
    if ((wantNes && !nesOk) || (wantUnif && !unifOk)) {
        SayWhereTheDataIs(s, nesOk || unifOk ? "Not every image could be written, so the raw "
                                               "files of this dump are kept."
                                             : "No image could be written, so the raw files of "
                                               "this dump are kept.");
        return false;
    }
    if (SaveFiles != 0) return true;
    const bool prgHeld = (nesOk && nes.prgWhole) || (unifOk && unif.prgWhole);
    const bool chrHeld = (nesOk && nes.chrWhole) || (unifOk && unif.chrWhole);
    if (s.wrote[kChr] && chrHeld) {
        sys::RemoveOutput(s.paths[kChr]);
        s.wrote[kChr] = false;
    }
    if (prgHeld) {
        sys::RemoveOutput(s.paths[kPrg]);
        s.wrote[kPrg] = false;
    }
    if (s.wrote[kPrg] || s.wrote[kChr])
        SayWhereTheDataIs(s,
                          "The image does not hold all of the dumped data, so the raw files are "
                          "kept.");
    return true;
}

}  // namespace

int CMD_DUMPCART() {
    PluginInfo* plugin = PromptPlugin(0);
    if (!plugin) return 0;
    PromptTitle = kAskRomName;
    if (!Prompt(topHWnd)) return 0;
    if (!IsPlainName(PromptResult)) {
        ui::MessageBox(topHWnd,
                       "The file name must be a name only: no folder, no \"/\" or \"\\\", not "
                       "\".\" or \"..\", and no control characters.",
                       kCaption, ui::BoxKind::Error);
        return 0;
    }
    if (PromptResult.size() + (ReadTwice == 1 ? kLongestLaterReadExtension : kLongestExtension) >
        kNameMax) {
        ui::MessageBox(topHWnd, "The file name is too long!", kCaption, ui::BoxKind::Error);
        return 0;
    }
    DumpState s;
    s.plugin = plugin->file;
    s.base = PromptResult;
    const int mapper = plugin->num;
    const std::string board = plugin->name;

    OpenStatus(topHWnd);
    if (!StartDumpPlugin(s.plugin)) {
        CloseStatus();
        return 0;
    }

    if (SaveCRC) {
        s.reportPath = Path_CRC + s.base + ".txt";
        s.report = sys::OpenOutput(s.reportPath);
        // The dump does not depend on the report: it goes on without one.
        if (!s.report)
            StatusText("Unable to create the CRC report %s; the dump goes on without it.",
                       s.reportPath.c_str());
    }

    uint8_t mirroring = 0;
    if (!ReadByte(&mirroring)) {
        CloseStatus();
        return 0;
    }
    int wram = 0;
    for (;;) {
        uint8_t lo = 0, hi = 0, type = 0;
        if (!ReadByte(&lo) || !ReadByte(&hi) || !ReadByte(&type)) {
            CloseStatus();
            return 0;
        }
        int kb = (lo | hi << 8) / 4;
        if (type == 0) break;
        if (type == 4) {
            s.interval = kb;
            continue;
        }
        if (type > 4) {
            StatusText("Unknown block type %i! Aborting...", type);
            StatusOK();
            return 0;
        }
        if (type == 3) wram = 1;
        BlockResult result = DumpBlock(s, type, kb);
        if (result == BlockResult::Failed) CloseStatus();
        if (result != BlockResult::Done) return 0;
    }

    FirstRead first{s.plugin, s.base, mirroring, {}, {}};
    for (int type : {kPrg, kChr, kWram}) {
        first.wrote[type] = s.wrote[type];
        first.paths[type] = s.paths[type];
    }
    const TwiceResult twice =
        ReadTwiceAndCompare(first, [&s](const std::string& extension, uint32_t crc) {
            ReportLine(s, extension.c_str(), crc);
        });
    if (twice.verdict == TwiceVerdict::kFailed) return 0;
    if (twice.verdict == TwiceVerdict::kDiffer) {
        // Data that changed between reads makes no image: every raw file stays.
        CloseReport(s);
        StatusOK();
        ResetNES(0);
        ui::MessageBox(topHWnd, twice.warning, kCaption, ui::BoxKind::Warning);
        return 0;
    }
    mirroring = twice.verdict == TwiceVerdict::kOff ? mirroring : twice.mirroring;

    // The dump checked against the dump database. The verdict is for the user (the status
    // window); the CRC report keeps to its one line per raw file, as the tools that read it expect.
    CheckDumpFiles(s.wrote[kPrg] ? s.paths[kPrg] : "", s.wrote[kChr] ? s.paths[kChr] : "",
                   mirroring, mapper);
    CloseReport(s);
    if (!twice.line.empty()) StatusText("%s", twice.line.c_str());
    StatusText("Dump complete!");
    StatusOK();
    ResetNES(0);
    if (!twice.warning.empty())
        ui::MessageBox(topHWnd, twice.warning, kCaption, ui::BoxKind::Warning);
    if (mapper == 999) return 1;
    return BuildImages(s, mapper, board, wram, mirroring) ? 1 : 0;
}
