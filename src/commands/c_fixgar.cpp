#include "commands/c_fixgar.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "commands/console_commands.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "state/settings.h"

namespace {

constexpr const char* kCaption = "USB Korvane - Fix Game Action Replay";
constexpr int kRamBytes = 2048;
constexpr int kBlock = 1024;
constexpr unsigned kInitWaitMs = 1000;

void ErrorBox(const std::string& text) {
    ui::MessageBox(topHWnd, text, kCaption, ui::BoxKind::Error);
}

// Reset, the initialization plugin, then the direction's plugin without a reset in between.
// False (the status window closed) when a plugin did not load or start: the link has shown its
// box.
bool StartPlugins(const char* file, const char* direction) {
    OpenStatus(topHWnd);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Loading initialization plugin...");
    bool ok = LoadPlugin("garset.bin");
    if (ok) {
        StatusText("Running initialization plugin...");
        ok = RunCode();
    }
    if (ok) {
        sys::Sleep(kInitWaitMs);
        StatusText("Loading %s plugin...", direction);
        ok = LoadPlugin(file);
    }
    if (ok) {
        StatusText("Running %s plugin...", direction);
        ok = RunCode();
    }
    if (!ok) CloseStatus();
    return ok;
}

// The first 2048 bytes of the data file. A shorter file is refused: the cartridge's program
// would be cut short by whatever filled the rest.
bool ReadDataFile(const std::string& path, uint8_t* ram) {
    // Only a regular file: reading a FIFO or a device could wait for ever.
    FilePtr file = sys::OpenInput(path);
    if (!file) {
        ErrorBox("Unable to open GAR data file!");
        return false;
    }
    size_t got = fread(ram, 1, kRamBytes, file.get());
    if (ferror(file.get())) {
        ErrorBox("Unable to read GAR data file " + path + "!");
        return false;
    }
    if (got < static_cast<size_t>(kRamBytes)) {
        ErrorBox("The GAR data file " + path + " holds only " + std::to_string(got) +
                 " bytes: a Game Action Replay's RAM is 2048 bytes, so nothing was sent.");
        return false;
    }
    return true;
}

}  // namespace

int UploadGAR() {
    std::string path;
    if (!PromptFile(topHWnd, {{"Game Action Replay RAM file (gar.bin)", "gar.bin"}}, &path, nullptr,
                    Path_PLUG.c_str(), kAskGarUpload, "gar.bin", 0))
        return 0;
    uint8_t ram[kRamBytes];
    if (!ReadDataFile(path, ram)) return 0;
    if (!StartPlugins("garup.bin", "upload")) return 0;
    StatusText("Uploading from data file...");
    for (int block = 0; block < kRamBytes / kBlock; ++block) {
        if (!WriteBlock(ram + block * kBlock, kBlock)) {
            CloseStatus();
            return 0;
        }
        StatusPercent(block * 100 / (kRamBytes / kBlock));
    }
    StatusPercent(100);
    StatusText("...done!");
    StatusOK();
    ResetNES(0);
    return 1;
}

int DownloadGAR() {
    std::string path;
    if (!PromptFile(topHWnd, {{"Game Action Replay RAM file (gar_d.bin)", "gar_d.bin"}}, &path,
                    nullptr, Path_PLUG.c_str(), kAskGarDownload, "gar_d.bin", 1))
        return 0;
    FilePtr file = sys::OpenOutput(path);
    if (!file) {
        ErrorBox("Unable to open file for output!");
        return 0;
    }
    if (!StartPlugins("gardn.bin", "download")) return 0;
    StatusText("Saving to file...");
    for (int i = 0; i < kRamBytes; ++i) {
        uint8_t byte = 0;
        // What arrived before a byte that did not stays in the file.
        if (!ReadByte(&byte)) {
            CloseStatus();
            return 0;
        }
        fputc(byte, file.get());
        if (i % 8 == 0) StatusPercent(i * 100 / kRamBytes);
    }
    // A full disk must not end in a download reported as complete.
    bool written = !ferror(file.get());
    written = fclose(file.release()) == 0 && written;
    if (!written) {
        StatusText("Unable to write output file!");
        StatusOK();
        ResetNES(0);
        return 0;
    }
    StatusText("Download complete!");
    StatusOK();
    ResetNES(0);
    return 1;
}

int CMD_FIXGAR() {
    switch (ui::MessageBox(topHWnd, kAskGarDirection, kCaption, ui::BoxKind::YesNoCancel)) {
        case ui::Answer::Yes:
            return UploadGAR();
        case ui::Answer::No:
            return DownloadGAR();
        default:
            return 0;
    }
}
