// The virtual console's cartridge slot: the input is an iNES image. It is read as it is, and
// again completed to the sizes its header gives (for a modelled mapper), so that small inputs
// reach the mapper models; the bytes after the header then also drive the CPU and PPU buses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vcon/cartridge.h"
#include "vcon/mapper.h"

namespace {

constexpr size_t kHeader = 16;

// Bus writes and reads from the input, four bytes each (kind, address low and high, value), then
// a sweep over every bank window of both buses.
void DriveBuses(vcon::Cartridge& cart, const uint8_t* ops, size_t size) {
    const size_t count = std::min<size_t>(size / 4, 512);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* op = ops + 4 * i;
        const uint16_t address = static_cast<uint16_t>(op[1] | op[2] << 8);
        const uint8_t value = op[3];
        switch (op[0] & 3) {
            case 0:
                cart.CpuWrite(static_cast<uint16_t>(std::max<uint16_t>(address, 0x4020)), value);
                break;
            case 1:
                (void)cart.CpuRead(static_cast<uint16_t>(std::max<uint16_t>(address, 0x4020)));
                break;
            case 2:
                cart.PpuWrite(address & 0x1FFF, value);
                break;
            default:
                (void)cart.PpuRead(address & 0x1FFF);
                break;
        }
    }
    unsigned sum = 0;
    for (uint32_t a = 0x6000; a <= 0xFFFF; a += 0x100)
        sum += cart.CpuRead(static_cast<uint16_t>(a));
    for (uint32_t a = 0; a < 0x2000; a += 0x100) sum += cart.PpuRead(static_cast<uint16_t>(a));
    (void)cart.MapperControlsMirroring();
    cart.PowerOn();
    sum += cart.CpuRead(0xFFFC);
    volatile unsigned keep = sum;
    (void)keep;
}

void Check(const vcon::Cartridge& cart, const std::vector<uint8_t>& image) {
    const bool trainer = image[6] & 0x04;
    FUZZ_CHECK(cart.Prg().size() == image[4] * 0x4000u, "PRG of another size than the header");
    FUZZ_CHECK(std::equal(cart.Prg().begin(), cart.Prg().end(),
                          image.begin() + static_cast<long>(kHeader + (trainer ? 512 : 0))),
               "PRG not taken from the image");
    FUZZ_CHECK(cart.HasChrRam() == (image[5] == 0), "CHR RAM where the header has none");
    if (!cart.HasChrRam())
        FUZZ_CHECK(cart.Chr().size() == image[5] * 0x2000u, "CHR of another size than the header");
}

// The image completed: a modelled mapper, at most 512 KiB PRG and 256 KiB CHR, filled with the
// input's bytes over and over.
std::vector<uint8_t> Completed(const uint8_t* data, size_t size) {
    static const std::vector<int> models = vcon::ModelledMappers();
    uint8_t header[kHeader] = {'N', 'E', 'S', 0x1A};
    if (size > 4) std::copy(data + 4, data + std::min(size, kHeader), header + 4);
    header[4] = static_cast<uint8_t>(1 + header[4] % 32);
    header[5] = static_cast<uint8_t>(header[5] % 33);
    int mapper =
        models.empty() ? 0 : models[((header[6] >> 4) | (header[7] & 0xF0)) % models.size()];
    header[6] = static_cast<uint8_t>((header[6] & 0x0F) | (mapper & 0x0F) << 4);
    header[7] = static_cast<uint8_t>((header[7] & 0x0F) | (mapper & 0xF0));
    size_t body =
        (header[6] & 0x04 ? 512 : 0) + header[4] * size_t{0x4000} + header[5] * size_t{0x2000};
    std::vector<uint8_t> image(kHeader + body, 0);
    std::copy(header, header + kHeader, image.begin());
    if (size > 0) {
        for (size_t at = kHeader; at < image.size(); at += size)
            std::copy_n(data, std::min(size, image.size() - at),
                        image.begin() + static_cast<long>(at));
    }
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* ops = data + std::min(size, kHeader);
    const size_t opBytes = size - std::min(size, kHeader);
    std::string error, note;

    std::vector<uint8_t> image(data, data + size);
    if (auto cart = vcon::Cartridge::FromImage(image, &error, &note)) {
        Check(*cart, image);
        DriveBuses(*cart, ops, opBytes);
    } else {
        FUZZ_CHECK(!error.empty(), "an image refused without a reason");
    }

    std::vector<uint8_t> completed = Completed(data, size);
    auto cart = vcon::Cartridge::FromImage(completed, &error, &note);
    FUZZ_CHECK(cart != nullptr, "a complete image of a modelled mapper was refused");
    FUZZ_CHECK(note.empty(), "a modelled mapper was read as a flat image");
    Check(*cart, completed);
    DriveBuses(*cart, ops, opBytes);
    return 0;
}
