// VRC7 Tuner: the input is the instrument set's file, after a first byte that gives the number
// of the user's clicks and those clicks (play, stop, save, the channels, a few patch bits). Save
// writes instruments 1-15 only: the first record and what follows the set stay as they were.
#include <cstddef>
#include <cstdint>

#include "commands/c_vrc7regs.h"
#include "commands/console_commands.h"
#include "fuzz_support.h"
#include "link/io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vrc7_ids;
    const auto split = fuzz::SplitScript(fuzz::AsText(data, size), 10);
    const std::string_view clicks = split.first, file = split.second;
    static const std::vector<int> kButtons = {kPlay,        kStop,       kSave,       kCustom,
                                              kBuiltIn,     kCarTremolo, kModSustain, kCarHalfSine,
                                              kModFullSine, kCarKsr};
    fuzz::RunStaged(
        1,
        [&](harness::Harness& h, int) {
            h.WritePlugin("regtest.bin", "regtest");
            h.WriteFile("set.bin", std::string(file));
            h.AnswerFile(h.PathOf("set.bin"));
            // Leaving with unsaved edits asks; the user discards them.
            h.user().SetDefaultQuestionAnswer(true, ui::Answer::Yes);
            FUZZ_CHECK(OpenPort() == 1, "the virtual console did not open");
            fuzz::ClickInDialog(h, kResource, clicks, kButtons, kExit);
        },
        [&](harness::Harness& h) {
            CMD_VRC7REGS();
            const std::string after = h.ReadFile("set.bin");
            FUZZ_CHECK(after.substr(0, std::min<size_t>(8, file.size())) == file.substr(0, 8),
                       "the first record changed");
            if (file.size() > 128)
                FUZZ_CHECK(after.substr(128) == file.substr(128), "bytes after the set changed");
        });
    return 0;
}
