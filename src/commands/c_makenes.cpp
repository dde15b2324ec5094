// Make .NES: builds a .nes image from raw PRG and CHR files lying together in one directory.
#include "commands/c_makenes.h"

#include "dialogs/prompts.h"
#include "dumpdb/dumpdb_verify.h"
#include "romfiles/answers.h"
#include "romfiles/misc.h"
#include "romfiles/redirect_paths.h"
#include "state/settings.h"

namespace {
constexpr const char* kCaption = "USB Korvane - Make .NES";

int Ask(const char* question) {
    return ui::MessageBox(topHWnd, question, kCaption, ui::BoxKind::YesNo) == ui::Answer::Yes;
}
}  // namespace

int CMD_MAKENES() {
    RedirectedPaths paths;
    std::string path;
    std::string name;
    if (!PromptFile(topHWnd, {{"PRG data (*.PRG)", "*.prg"}}, &path, &name, nullptr,
                    "Select PRG segment", "prg", 0))
        return 0;
    PromptTitle = "Enter mapper number:";
    if (!Prompt(topHWnd)) return 0;
    int mapper = ParseMapperNumber(PromptResult);
    int battery = Ask("Battery-backed RAM?");
    int vertical = Ask("Vertical mirroring?");
    int fourScreen = Ask("4-screen VRAM?");

    ChosenPrg chosen = DerivePrg(path, name);
    paths.PointAt(chosen.directory);
    if (WriteNES(chosen.base, mapper, battery, vertical, fourScreen))
        CheckMadeImage(Path_NES + chosen.base + ".nes", kCaption);
    return 0;
}
