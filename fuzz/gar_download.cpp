// Fix GAR, download: the input is what the download plugin sends, the Game Action Replay's 2 KiB
// of RAM. A download that ends as complete holds exactly those bytes.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "commands/console_commands.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view replies = fuzz::AsText(data, size);
    std::optional<fuzz::ReplyDevice> device;
    fuzz::RunStaged(
        2,
        [&](harness::Harness& h, int stage) {
            h.WritePlugin("garset.bin", "garset");
            h.WritePlugin("gardn.bin", "gardn");
            h.AnswerQuestion(ui::Answer::No);
            h.AnswerFile(h.PathOf("Plugdone/gar_d.bin"));
            if (stage >= 1) h.PressStatusOk();
            device.emplace(replies);
            device->Answer(h);
        },
        [&](harness::Harness& h) {
            const int result = CMD_FIXGAR();
            if (result == 1) {
                FUZZ_CHECK(replies.size() >= 2048, "a download reported complete without 2 KiB");
                FUZZ_CHECK(h.ReadFile("Plugdone/gar_d.bin") == replies.substr(0, 2048),
                           "the file is not what the cartridge sent");
            }
        });
    return 0;
}
