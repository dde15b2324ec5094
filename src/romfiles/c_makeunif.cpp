// Make .UNIF: builds a UNIF image for a chosen board from raw PRG and CHR files lying together in
// one directory. The chip layout is that of the plugin loaded last in this run.
#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "romfiles/file_tools.h"
#include "romfiles/misc.h"
#include "romfiles/redirect_paths.h"
#include "state/catalogue.h"
#include "state/settings.h"

namespace {
constexpr const char* kCaption = "USB Korvane - Make UNIF";

int Ask(const char* question) {
    return ui::MessageBox(topHWnd, question, kCaption, ui::BoxKind::YesNo) == ui::Answer::Yes;
}
}  // namespace

int CMD_MAKEUNIF() {
    RedirectedPaths paths;
    PluginInfo* plugin = PromptPlugin(0);
    if (!plugin) return 0;
    // Only the name is used: it is the UNIF board name.
    std::string board = plugin->name;
    std::string path;
    std::string name;
    if (!PromptFile(topHWnd, {{"PRG data (*.PRG)", "*.prg"}}, &path, &name, nullptr, kAskPrgSegment,
                    "prg", 0))
        return 0;
    int vertical = Ask(kAskVertical);
    int fourScreen = Ask(kAskFourScreen);
    int mapperControlled = Ask(kAskMapperMirroring);
    int battery = Ask(kAskBattery);

    ChosenPrg chosen = DerivePrg(path, name);
    paths.PointAt(chosen.directory);
    WriteUNIF(chosen.base, board, battery, vertical, fourScreen, mapperControlled);
    return 0;
}
