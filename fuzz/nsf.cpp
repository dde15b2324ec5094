// Play NSF: the input is the NSF file. It goes to the virtual console's NSF player, and the user
// steps through the songs in the player window a few times before Exit.
#include <cstddef>
#include <cstdint>

#include "commands/c_playnsf.h"
#include "fuzz_support.h"
#include "link/io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nsf_ids;
    const std::string_view file = fuzz::AsText(data, size);
    // The last bytes of the file also pick the clicks, so the song steps vary with the input.
    const std::string_view clicks = file.substr(file.size() - std::min<size_t>(file.size(), 4));
    fuzz::RunStaged(
        1,
        [&](harness::Harness& h, int) {
            h.WriteFile("tune.nsf", std::string(file));
            FUZZ_CHECK(OpenPort() == 1, "the virtual console did not open");
            fuzz::ClickInDialog(h, kResource, clicks, {kNext, kPrevious, kReplay}, kExit);
        },
        [&](harness::Harness& h) { LoadNSF(h.PathOf("tune.nsf")); });
    return 0;
}
