// "Dump Cart": the dump plugin streams the cartridge; its blocks become raw files, a CRC report
// and, at the end, the .nes and UNIF images.
#include <cstdio>
#include <memory>
#include <string>

#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "dialogs/prompts.h"
#include "dialogs/plugin_selector.h"
#include "state/crc32.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "romfiles/misc.h"
#include "state/catalogue.h"
#include "state/settings.h"

namespace {

using File = FilePtr;

// The longest file name most file systems take, and the longest extension added to the base.
constexpr size_t kNameMax = 255;
constexpr size_t kLongestExtension = 4;

struct DumpState {
    std::string plugin;
    std::string base;
    FILE* report = nullptr;
    int interval = 0;  // KB between resets, 0 = never
    int counter = 0;   // KB since the last reset
};

bool ReadInterval(DumpState& s) {
    uint8_t lo = 0, hi = 0;
    if (!ReadByte(&lo) || !ReadByte(&hi)) return false;
    s.interval = (lo | hi << 8) / 4;
    return true;
}

// The reset that the plugin's interval asks for; false when the stream broke off.
bool ResetExchange(DumpState& s) {
    s.counter = 0;
    StatusText("Resetting USB Korvane as requested by plugin...");
    ResetNES(0);
    StatusText("Reloading plugin...");
    LoadPlugin(s.plugin);
    StatusText("Rerunning plugin...");
    RunCode();
    return ReadInterval(s);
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
    File file(fopen(path.c_str(), "w+b"));
    if (!file) {
        StatusText("Unable to open output file!");
        StatusOK();
        return BlockResult::Reported;
    }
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
    if (s.report)
        fprintf(s.report, "%s%s %08X\n", s.base.c_str(), kExtension[type], GetCRC(file.get()));
    return BlockResult::Done;
}

}  // namespace

int CMD_DUMPCART() {
    PluginInfo* plugin = PromptPlugin(0);
    if (!plugin) return 0;
    PromptTitle = "Choose a ROM filename (omit extension)";
    if (!Prompt(topHWnd)) return 0;
    if (PromptResult.size() + kLongestExtension > kNameMax) {
        ui::MessageBox(topHWnd, "The file name is too long!", "USB Korvane - Dump Cart",
                       ui::BoxKind::Error);
        return 0;
    }
    DumpState s;
    s.plugin = plugin->file;
    s.base = PromptResult;
    const int mapper = plugin->num;
    const std::string board = plugin->name;

    OpenStatus(topHWnd);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Unloading any existing plugin...");
    if (!LoadPlugin("clear.bin")) {
        CloseStatus();
        return 0;
    }
    RunCode();
    sys::Sleep(100);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Loading plugin...");
    if (!LoadPlugin(s.plugin)) {
        CloseStatus();
        return 0;
    }
    StatusText("Running plugin...");
    RunCode();
    sys::Sleep(1000);

    File report;
    if (SaveCRC) {
        std::string path = Path_CRC + s.base + ".txt";
        report.reset(fopen(path.c_str(), "wb"));
        // The dump does not depend on the report: it goes on without one.
        if (!report)
            StatusText("Unable to create the CRC report %s; the dump goes on without it.",
                       path.c_str());
        s.report = report.get();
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

    report.reset();
    StatusText("Dump complete!");
    StatusOK();
    ResetNES(0);
    if (mapper == 999) return 1;
    const int vertical = !(mirroring & 1);
    const int fourScreen = (mirroring >> 1) & 1;
    const int mapperControlled = (mirroring >> 2) & 1;
    WriteNES(s.base, mapper, wram, vertical, fourScreen);
    if (MakeUnif == 1) WriteUNIF(s.base, board, wram, vertical, fourScreen, mapperControlled);
    if (SaveFiles == 0) {
        sys::DeleteFile(Path_CHR + s.base + ".chr");
        sys::DeleteFile(Path_PRG + s.base + ".prg");
    }
    return 1;
}
