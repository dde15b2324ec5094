// Make .NES: builds a .nes image from raw PRG and CHR files lying together in one directory.
#include "commands/c_makenes.h"

#include "dialogs/prompts.h"
#include "dumpdb/dumpdb_verify.h"
#include "romfiles/answers.h"
#include "romfiles/file_tools.h"
#include "romfiles/misc.h"
#include "romfiles/redirect_paths.h"
#include "state/settings.h"

namespace {
constexpr const char* kCaption = "USB Korvane - Make .NES";

// Yes gives 1; No, or the box ending in some other way, gives 0, the flag form that WriteNES
// takes.
int Ask(const char* question) {
    return ui::MessageBox(topHWnd, question, kCaption, ui::BoxKind::YesNo) == ui::Answer::Yes;
}
}  // namespace

int CMD_MAKENES() {
    RedirectedPaths paths;
    std::string path;
    std::string name;
    if (!PromptFile(topHWnd, {{"PRG data (*.PRG)", "*.prg"}}, &path, &name, nullptr, kAskPrgSegment,
                    "prg", 0))
        return 0;
    // The question goes in through PromptTitle and the typed text comes back in PromptResult, so
    // it is parsed before anything else can prompt.
    PromptTitle = kAskMapperNumber;
    if (!Prompt(topHWnd)) return 0;
    int mapper = ParseMapperNumber(PromptResult);
    int battery = Ask(kAskBattery);
    int vertical = Ask(kAskVertical);
    int fourScreen = Ask(kAskFourScreen);

    ChosenPrg chosen = DerivePrg(path, name);
    // WriteNES gets a base name without a directory, so the paths must point at the chosen file's
    // directory first. The check runs only on an image that was written.
    paths.PointAt(chosen.directory);
    if (WriteNES(chosen.base, mapper, battery, vertical, fourScreen))
        CheckMadeImage(Path_NES + chosen.base + ".nes", kCaption);
    return 0;
}
