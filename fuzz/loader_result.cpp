// RAM Cart: the input is what a loader plugin answers (the erase's count and progress bytes, the
// result byte), after a first byte that picks the loader. Each loader gets an image it takes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "commands/console_commands.h"
#include "fuzz_support.h"
#include "state/catalogue.h"
#include "state/settings.h"

namespace {

// An image each loader takes without a question: NROM, CNROM, UNROM and a bare header for the
// 4 MiB flasher (the rest is sent as erased flash).
std::string ImageFor(int loader) {
    struct Shape {
        uint8_t mapper, prg16, chr8;
    } shapes[] = {{0, 2, 1}, {3, 2, 4}, {2, 2, 0}, {0, 2, 1}, {2, 4, 0}, {0, 2, 1}, {2, 0, 0}};
    const Shape s = shapes[loader];
    std::string image = {'N',
                         'E',
                         'S',
                         '\x1A',
                         static_cast<char>(s.prg16),
                         static_cast<char>(s.chr8),
                         static_cast<char>(s.mapper << 4),
                         0};
    image.resize(16, '\0');
    image.resize(16 + s.prg16 * 16384u + s.chr8 * 8192u, '\x5A');
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::AsText(data, size);
    const int loader = input.empty() ? 0 : static_cast<uint8_t>(input[0]) % 7;
    const std::string_view replies = input.empty() ? input : input.substr(1);
    std::optional<fuzz::ReplyDevice> device;
    // Stage 0 picks the loader and the image; later stages press the status window's OK for the
    // write-protect wait, the end or a failure.
    fuzz::RunStaged(
        3,
        [&](harness::Harness& h, int stage) {
            h.MakeDir("Finished");
            Path_NES = h.PathOf("Finished/");
            h.WriteCatalogue();
            FUZZ_CHECK(BuildCatalogue(h.PathOf("mappers.dat"), nullptr), "no test catalogue");
            for (const char* tag :
                 {"ketra", "dovetta", "pellan", "tqlite", "tq", "sorvan", "nollet17"})
                h.WritePlugin(std::string(tag) + ".bin", tag);
            h.WriteFile("Finished/game.nes", ImageFor(loader));
            h.user().SetDefaultQuestionAnswer(true, ui::Answer::Yes);
            h.ChoosePlugin(0, loader);
            h.AnswerFile("game.nes");
            for (int i = 0; i < stage; ++i) h.PressStatusOk();
            device.emplace(replies);
            device->Answer(h);
        },
        [&](harness::Harness&) { CMD_RAMCART(); });
    return 0;
}
