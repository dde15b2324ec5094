// A plugin file: the input is the whole file. It is uploaded to the virtual console, and the
// text after its code is read as the chip layout that the UNIF writer cuts the raw files by.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "link/io.h"
#include "romfiles/chip_layout.h"
#include "romfiles/misc.h"
#include "state/settings.h"

namespace {

void CheckLayout(const std::string& text) {
    ChipLayout layout = ReadChipLayout(text);
    FUZZ_CHECK(layout.records.size() <= text.size() / 6, "more records than the text holds");
    if (!layout.bad.empty()) {
        FUZZ_CHECK(layout.records.empty(), "records kept beside a bad one");
        FUZZ_CHECK(layout.bad.size() == 6, "a bad record of the wrong length");
    }
    for (const LayoutRecord& r : layout.records) {
        FUZZ_CHECK(r.number >= 0 && r.number <= 9, "a chunk number outside 0-9");
        FUZZ_CHECK(r.bytes % 256 == 0 && r.bytes <= 0xFFFFu * 256, "a size the field cannot give");
    }
}

// Bytes that differ from bank to bank, so that a piece cut at the wrong place shows.
std::string Pattern(size_t size, unsigned step) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * step + (i >> 8));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string plugin(fuzz::AsText(data, size));
    // Stage 0 has no answers; stage 1 cancels the four questions of the UNIF writer.
    fuzz::RunStaged(
        2,
        [&](harness::Harness& h, int stage) {
            for (const char* dir : {"Parts", "Chars", "Finished"}) h.MakeDir(dir);
            Path_PRG = h.PathOf("Parts/");
            Path_CHR = h.PathOf("Chars/");
            Path_NES = h.PathOf("Finished/");
            SaveFiles = 0;
            h.WriteFile("Plugdone/fuzz.bin", plugin);
            // Raw files as a dump leaves them: 32 KiB PRG, 8 KiB CHR.
            static const std::string prg = Pattern(0x8000, 7), chr = Pattern(0x2000, 3);
            h.WriteFile("Parts/game.prg", prg);
            h.WriteFile("Chars/game.chr", chr);
            if (stage >= 1) {
                h.CancelPrompt();
                h.CancelPrompt();
                h.CancelPrompt();
                h.CancelLongPrompt();
            }
        },
        [&](harness::Harness&) {
            FUZZ_CHECK(OpenPort() == 1, "the virtual console did not open");
            ROMstring = "stale text";
            if (LoadPlugin("fuzz.bin") != 1) return;
            FUZZ_CHECK(ROMstring.size() <= 255, "a plugin text beyond its 255 characters");
            FUZZ_CHECK(ROMstring.find('\0') == std::string::npos, "a plugin text past a zero");
            RunCode();
            CheckLayout(ROMstring);
            WriteUNIF("game", "FUZZ-BOARD", 0, 1, 0, 0);
        });
    return 0;
}
