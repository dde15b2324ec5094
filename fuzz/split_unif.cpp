// Split .UNIF: the input is the image the user picks. Its chunk IDs become file names, so every
// file written must stay in the PRG and CHR directories.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "romfiles/file_tools.h"
#include "state/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string image(fuzz::AsText(data, size));
    fuzz::RunStaged(
        1,
        [&](harness::Harness& h, int) {
            h.MakeDir("Parts");
            h.MakeDir("Chars");
            Path_PRG = h.PathOf("Parts/");
            Path_CHR = h.PathOf("Chars/");
            h.WriteFile("game.unf", image);
            h.AnswerFile(h.PathOf("game.unf"));
        },
        [&](harness::Harness& h) {
            CMD_SPLITUNIF();
            namespace fs = std::filesystem;
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(h.Dir())) {
                if (e.is_directory()) continue;
                std::string name = e.path().lexically_relative(h.Dir()).string();
                if (name == "game.unf") continue;
                // "Parts/game.prX" or "Chars/game.chX".
                bool piece =
                    (name.rfind("Parts/game.pr", 0) == 0 || name.rfind("Chars/game.ch", 0) == 0) &&
                    name.size() == 14;
                FUZZ_CHECK(piece, ("a file outside the pieces' places: " + name).c_str());
            }
            // The input is read, never changed.
            FUZZ_CHECK(h.ReadFile("game.unf") == image, "the image was changed");
        });
    return 0;
}
