// Play Register Dump: the input is the dump file, after a first byte whose lowest bit picks the
// dialect (NES with frame markers, or VRC7). It plays through the virtual console's register-dump
// program; every write the file holds reaches the console as a pair it decodes.
#include <cstddef>
#include <cstdint>

#include "commands/c_regplay.h"
#include "fuzz_support.h"
#include "link/io.h"
#include "vcon/music_programs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::AsText(data, size);
    const bool nes = input.empty() || (static_cast<uint8_t>(input[0]) & 1) == 0;
    const std::string_view text = input.empty() ? input : input.substr(1);
    fuzz::RunStaged(
        2,
        [&](harness::Harness& h, int stage) {
            h.WritePlugin("rdump1.bin", "rdump1");
            h.WritePlugin("rdump2.bin", "rdump2");
            h.WriteFile("dump.txt", std::string(text));
            if (stage >= 1) h.PressStatusOk();
            FUZZ_CHECK(OpenPort() == 1, "the virtual console did not open");
        },
        [&](harness::Harness& h) {
            const int result =
                nes ? RegPlayNES(h.PathOf("dump.txt")) : RegPlayVRC7(h.PathOf("dump.txt"));
            if (result == 1) {
                const vcon::RegDumpRecord* r = vcon::RegDumpOf(h.console());
                FUZZ_CHECK(r != nullptr, "a played dump reached no register-dump program");
                FUZZ_CHECK(r->strayBytes == 0, "the console received a broken pair");
                FUZZ_CHECK(r->Ended(), "a played dump did not end with its closing write");
            }
        });
    return 0;
}
