// Tallisk: the input is what the bank watcher's plugin answers (reads, bank information, dumps,
// plugin data), after a first byte that gives the number of the user's clicks and those clicks.
// Dumps and plugin data go to files of the harness's folder.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "debug/c_tallisk.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallisk_ids;
    const auto split = fuzz::SplitScript(fuzz::AsText(data, size), 12);
    const std::string_view clicks = split.first, replies = split.second;
    static const std::vector<int> kButtons = {
        kRead,        kWrite,       kReset,    kMirror0, kMirror0 + 1, kMirror0 + 2,
        kMirror0 + 3, kShowBanks,   kBigBanks, kUseCrc,  kDump,        kReceive,
        kRun,         kForgetBanks, kCustom1,  kCustom2, kCustom3,     kClearHistory};
    std::optional<fuzz::ReplyDevice> device;
    fuzz::RunStaged(
        1,
        [&](harness::Harness& h, int) {
            h.WritePlugin("tallisk.bin", "tallisk");
            device.emplace(replies);
            device->Answer(h);
            fuzz::ClickInDialog(h, kResource, clicks, kButtons, kExit,
                                [](harness::Harness& user, int id) {
                                    if (id == kDump) user.AnswerFile(user.PathOf("dump.bin"));
                                    if (id == kReceive) user.AnswerFile(user.PathOf("data.bin"));
                                    if (id == kRun) user.PressStatusOk();
                                });
        },
        [&](harness::Harness&) { CMD_TALLISK(); });
    return 0;
}
