// Split .NES: the input is the image the user picks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "romfiles/file_tools.h"
#include "state/settings.h"

// The first callback lays out the directories, the image and the file dialog's answer; the second
// runs the command and compares the two pieces with the input. A result other than 1 ends the run
// unchecked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string image(fuzz::AsText(data, size));
    fuzz::RunStaged(
        1,
        [&](harness::Harness& h, int) {
            h.MakeDir("Parts");
            h.MakeDir("Chars");
            Path_PRG = h.PathOf("Parts/");
            Path_CHR = h.PathOf("Chars/");
            h.WriteFile("game.nes", image);
            h.AnswerFile(h.PathOf("game.nes"));
        },
        [&](harness::Harness& h) {
            if (CMD_SPLITNES() != 1) return;
            // The pieces are the image's PRG and CHR data, right after the header.
            FUZZ_CHECK(size >= 16, "an image without a whole header was split");
            // With 2 in byte 4, PRG takes 32768 bytes and CHR starts at 16 + 32768 = 32784. The
            // length check must come before substr, which throws when its start lies past the end.
            size_t prg = static_cast<size_t>(data[4]) * 16384;
            size_t chr = static_cast<size_t>(data[5]) * 8192;
            FUZZ_CHECK(16 + prg + chr <= size, "an image shorter than its header was split");
            FUZZ_CHECK(h.ReadFile("Parts/game.prg") == image.substr(16, prg), "wrong PRG piece");
            FUZZ_CHECK(h.ReadFile("Chars/game.chr") == image.substr(16 + prg, chr),
                       "wrong CHR piece");
        });
    return 0;
}
