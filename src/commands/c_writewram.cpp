// "Write WRAM": a save-RAM image (.sav) goes into the cartridge's battery RAM through a plugin
// of the save-RAM writer category: a page count byte, then the whole file in one block.
#include <string>

#include "commands/console_commands.h"
#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "link/io.h"
#include "link/plugin_start.h"
#include "platform/sys/files.h"
#include "state/catalogue.h"
#include "state/settings.h"

namespace {

constexpr const char* kCaption = "USB Korvane - Write WRAM";
constexpr int kWramWriters = 1;
constexpr size_t kPage = 256;
// The page count is one byte: 255 pages is the most the plugin can be told about.
constexpr size_t kMaxBytes = 255 * kPage;

void Refuse(const std::string& text) {
    ui::MessageBox(topHWnd, text, kCaption, ui::BoxKind::Error);
}

// The whole save file, checked before anything is sent: the page count byte must describe it
// exactly, or the plugin would store a different amount than the file holds.
bool ReadSaveFile(const std::string& path, std::string* data) {
    switch (sys::ReadRegularFile(path, kMaxBytes, data)) {
        case sys::ReadStatus::kOk:
            break;
        case sys::ReadStatus::kNotRegular:
            Refuse("Unable to open save file " + path + ": it is not a regular file.");
            return false;
        case sys::ReadStatus::kTooLarge:
            Refuse("The save file " + path + " is too large: at most " + std::to_string(kMaxBytes) +
                   " bytes (255 pages of 256 bytes) can be written.");
            return false;
        case sys::ReadStatus::kMissing:
        case sys::ReadStatus::kUnreadable:
            Refuse("Unable to open save file " + path + "!");
            return false;
    }
    if (data->size() % kPage != 0) {
        Refuse("The save file " + path + " holds " + std::to_string(data->size()) +
               " bytes: a save file must be a whole number of 256-byte pages.");
        return false;
    }
    return true;
}

}  // namespace

int CMD_WRITEWRAM() {
    PluginInfo* plugin = PromptPlugin(kWramWriters);
    if (!plugin) return 0;
    std::string path;
    if (!PromptFile(topHWnd, {{"SaveRAM files (*.SAV)", "*.sav"}}, &path, nullptr,
                    Path_WRAM.c_str(), kAskSramFile, "sav", 0))
        return 0;
    std::string data;
    if (!ReadSaveFile(path, &data)) return 0;

    // The link shows its own box for each failure below.
    if (!OpenStatusAndStartPlugin(plugin->file)) return 0;
    StatusText("Uploading WRAM...");
    if (!WriteByte(static_cast<int>((data.size() >> 8) & 0xFF))) {
        CloseStatus();
        return 0;
    }
    if (!data.empty() &&
        !WriteBlock(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()))) {
        CloseStatus();
        return 0;
    }
    StatusText("Upload complete!");
    StatusOK();
    ResetNES(0);
    return 1;
}
