// Dump Cart: the input is the stream the dump plugin on the device sends (mirroring byte, blocks,
// end block), given to the virtual console in place of its cartridge's stream.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/console_commands.h"
#include "fuzz_support.h"
#include "link/io.h"
#include "state/catalogue.h"
#include "state/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> stream(data, data + size);
    // Stage 0 picks the plugin and the name; stage 1 also presses the status window's OK, which
    // the command waits for once the stream has ended or broken.
    fuzz::RunStaged(
        2,
        [&](harness::Harness& h, int stage) {
            h.UseOutputFolders();
            SaveCRC = 1;
            SaveFiles = 0;
            MakeUnif = 0;
            h.WriteCatalogue();
            FUZZ_CHECK(BuildCatalogue(h.PathOf("mappers.dat"), nullptr), "no test catalogue");
            h.WritePlugin("clear.bin", "clear");
            h.WritePlugin("nrom.bin", "dump_nrom");
            h.console().Dump().rawStream = stream;
            h.user().SetDefaultQuestionAnswer(true, ui::Answer::Yes);
            h.ChoosePlugin(0, 0);
            h.AnswerPrompt("game");
            if (stage >= 1) h.PressStatusOk();
            FUZZ_CHECK(OpenPort() == 1, "the virtual console did not open");
        },
        [&](harness::Harness& h) {
            CMD_DUMPCART();
            // Whatever the device sent, files appear only in the configured directories.
            namespace fs = std::filesystem;
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(h.Dir())) {
                if (e.is_directory()) continue;
                std::string name = e.path().lexically_relative(h.Dir()).string();
                bool expected = name == "mappers.dat";
                for (const char* dir :
                     {"Plugdone/", "Parts/", "Chars/", "Saves/", "Finished/", "CRC/"})
                    expected = expected || name.rfind(dir, 0) == 0;
                FUZZ_CHECK(expected, ("an unexpected file: " + name).c_str());
            }
        });
    return 0;
}
