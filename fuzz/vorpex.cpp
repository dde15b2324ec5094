// Vorpex: the input is what the console's debugger answers (registers, disassembly, memory, run
// results), after a first byte that gives the number of the user's clicks and those clicks,
// each picking one of the dialog's buttons that asks nothing more of the user.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "debug/c_vorpex.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorpex_ids;
    const auto split = fuzz::SplitScript(fuzz::AsText(data, size), 12);
    const std::string_view clicks = split.first, replies = split.second;
    static const std::vector<int> kButtons = {
        kStep,        kRun,        kNmi,      kReset,     kIrq,     kSnapPc,     kSnapBreak,
        kPageUp,      kPageDown,   kLineUp,   kLineDown,  kBanksOn, kBanksClear, kWatchOn,
        kWatchBack16, kWatchBack1, kWatchOn1, kWatchOn16, kMode,    kInvalidOps};
    std::optional<fuzz::ReplyDevice> device;
    fuzz::RunStaged(
        1,
        [&](harness::Harness& h, int) {
            device.emplace(replies);
            device->Answer(h);
            // A run waits in the status window until the console stops or the user's OK.
            fuzz::ClickInDialog(h, kResource, clicks, kButtons, kExit,
                                [](harness::Harness& user, int id) {
                                    if (id == kRun) user.PressStatusOk(2);
                                });
        },
        [&](harness::Harness&) { CMD_VORPEX(); });
    return 0;
}
