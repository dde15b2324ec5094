// The writable cartridge's save file: the input is the file, read for each RAM and flash kind and
// as the Game Action Replay's RAM.
// A file that is taken writes back byte for byte; any other gives a blank board of the kind's
// sizes. The cartridge the slot then holds is read over both buses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "vcon/cartridge.h"
#include "vcon/slot_save.h"
#include "vcon/writable_cartridge.h"

namespace {

std::string WrittenAs(const std::string& dir, const std::string& kind, std::string_view file) {
    const std::string path = vcon::SlotSavePath(dir, kind);
    fuzz::WriteBytes(path, file);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file = fuzz::AsText(data, size);
    const std::string& dir = fuzz::ScratchDir();
    for (const std::string& kind : vcon::SlotChoices()) {
        if (kind.empty()) continue;
        if (kind == "gar") {
            std::vector<uint8_t> ram(2048, 0x5A);
            if (!vcon::RestoreGarRam(&ram, WrittenAs(dir, kind, file)))
                FUZZ_CHECK(ram == std::vector<uint8_t>(2048, 0x5A),
                           "a refused file changed the RAM");
            FUZZ_CHECK(ram.size() == 2048, "a file changed the size of the RAM");
            continue;
        }
        std::string error;
        auto blank = vcon::MakeSlotCartridge(kind, &error);
        FUZZ_CHECK(blank && blank->writable, "no board of a listed kind");
        vcon::WritableBoard& board = *blank->writable;
        const size_t prg = board.PrgCapacity(), chr = board.ChrCapacity();
        if (vcon::DecodeBoard(file, &board)) {
            FUZZ_CHECK(vcon::EncodeBoard(board) == file,
                       "a file taken does not write back as it was");
        } else {
            auto fresh = vcon::MakeSlotCartridge(kind, &error);
            FUZZ_CHECK(board.PrgMemory() == fresh->writable->PrgMemory() &&
                           board.ChrMemory() == fresh->writable->ChrMemory() &&
                           board.mirroring == fresh->writable->mirroring,
                       "a refused file changed the board");
        }
        FUZZ_CHECK(board.PrgCapacity() == prg && board.ChrCapacity() == chr,
                   "a file changed the size of the board's memories");

        WrittenAs(dir, kind, file);
        auto cart = vcon::MakeSlotCartridge(kind, &error, dir);
        FUZZ_CHECK(cart != nullptr, "a save file left the slot without its cartridge");
        unsigned sum = 0;
        for (uint32_t a = 0x6000; a <= 0xFFFF; a += 0x80)
            sum += cart->CpuRead(static_cast<uint16_t>(a));
        for (uint32_t a = 0; a < 0x2000; a += 0x80) sum += cart->PpuRead(static_cast<uint16_t>(a));
        cart->CpuWrite(0x8000, static_cast<uint8_t>(sum));
        (void)cart->CpuRead(0xFFFC);
    }
    return 0;
}
