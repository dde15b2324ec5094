// The virtual console's bank watcher, started from the generated plugin set and spoken to byte by
// byte: its CRC-32s, its bank records, the wrap of a dump at $FFFF, and the nametable layout the
// mapper models report.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "harness.h"
#include "link/io.h"
#include "state/settings.h"
#include "vcon/cartridge.h"
#include "vcon/mapper.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Runs the bank watcher on the virtual console with an MMC1 cartridge and checks its raw answers
// against the cartridge's own PRG bytes. The fixture loads and starts the program; Ask then sends
// a command and reads back a fixed number of bytes over the link. A separate table test needs no
// console: it applies register writes to a bare cartridge and reads its nametable layout. Image
// and Cart build the cartridges for both.
const std::string kSetDir = KORVANE_PLUGIN_SET_DIR;

// Builds an iNES image: a 16-byte header, then PRG in 16 KiB and CHR in 8 KiB units. The mapper
// number is split over bytes 6 and 7, so mapper 4 with flags6 8 puts 0x48 in byte 6 and 0 in byte
// 7.
Bytes Image(int mapper, int prg16, int chr8, uint8_t flags6 = 0) {
    Bytes image = {'N',
                   'E',
                   'S',
                   0x1A,
                   static_cast<uint8_t>(prg16),
                   static_cast<uint8_t>(chr8),
                   static_cast<uint8_t>((mapper & 0x0F) << 4 | flags6),
                   static_cast<uint8_t>(mapper & 0xF0),
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0};
    // The fixed seed gives the same bytes on each run. Bits 16 to 23 are taken because the low
    // bits of such a generator repeat after short periods.
    uint32_t x = 7;
    for (size_t i = 0; i < static_cast<size_t>(prg16) * 0x4000 + chr8 * 0x2000u; ++i) {
        x = x * 1103515245u + 12345u;
        image.push_back(static_cast<uint8_t>(x >> 16));
    }
    return image;
}

std::unique_ptr<vcon::Cartridge> Cart(const Bytes& image) {
    std::string error, note;
    auto cart = vcon::Cartridge::FromImage(image, &error, &note);
    EXPECT_TRUE(cart) << error;
    return cart;
}

class BankWatcher : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ifstream in(kSetDir + "/Plugdone/tallisk.bin", std::ios::binary);
        ASSERT_TRUE(in) << "the generated plugin set is missing";
        std::ostringstream s;
        s << in.rdbuf();
        h.WriteFile("Plugdone/tallisk.bin", s.str());
        h.console().InsertCartridge(Cart(Image(1, 8, 2)));  // MMC1 128K
        ASSERT_EQ(OpenPort(), 1);
        ResetNES(0);
        ASSERT_EQ(LoadPlugin("tallisk.bin"), 1);
        ASSERT_EQ(RunCode(), 1);
        ASSERT_EQ(h.console().RunningProgram(), "tallisk");
    }

    // `answer` must be the exact length of the reply: bytes left on the link would be taken for
    // the start of the next one.
    Bytes Ask(const Bytes& command, size_t answer) {
        for (uint8_t b : command) EXPECT_EQ(WriteByte(b), 1);
        Bytes out(answer);
        for (uint8_t& b : out) EXPECT_EQ(ReadByte(&b), 1);
        return out;
    }

    uint32_t Crc(const uint8_t* data, size_t size) {
        return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
    }

    harness::Harness h;
};

TEST_F(BankWatcher, RecordsOfSlotsAndBanksAgreeInBothForms) {
    const Bytes& prg = h.console().Cart()->Prg();
    for (int crc = 0; crc <= 1; ++crc) {
        SCOPED_TRACE(crc);
        const Bytes info = Ask({0x04, static_cast<uint8_t>(crc)}, 8 * 512 + 10 * 32 + 1);
        // Skips 4096 bytes of CHR windows and two 32-byte records, so the slot starts at offset
        // 4160.
        const uint8_t* slot8000 = info.data() + 8 * 512 + 2 * 32;  // PRG bank 0 (MMC1 at reset)
        Bytes expected(prg.begin(), prg.begin() + 32);
        if (crc) {
            // The CRC covers the whole 4 KiB bank. It goes low byte first and pushes the last 4 of
            // the 32 data bytes out of the record.
            const uint32_t sum = Crc(prg.data(), 0x1000);
            expected = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
            expected.insert(expected.end(), prg.begin(), prg.begin() + 28);
        }
        EXPECT_EQ(Bytes(slot8000, slot8000 + 32), expected);
        // The command carries no form byte, so it has to follow the 0x04 that chose the form.
        EXPECT_EQ(Ask({0x0A, 0x00}, 32), expected);  // the bank record: the same form
        EXPECT_EQ(Ask({0x09}, 1), Bytes{31});        // 128K in 4 KiB banks
    }
}

TEST_F(BankWatcher, ADumpWrapsAtTheTopOfTheAddressSpace) {
    // Start $FFF0 and length $0020, both low byte first: 16 bytes reach $FFFF and 16 are left for
    // $0000 on.
    const Bytes dump = Ask({0x05, 0xF0, 0xFF, 0x20, 0x00}, 0x20);
    const Bytes& prg = h.console().Cart()->Prg();
    // $FFF0-$FFFF: the last bank, fixed at $C000; then console RAM from $0000.
    EXPECT_EQ(Bytes(dump.begin(), dump.begin() + 16), Bytes(prg.end() - 16, prg.end()));
    EXPECT_EQ(Bytes(dump.begin() + 16, dump.end()),
              Bytes(h.console().Ram(), h.console().Ram() + 16));
}

TEST(NametablePages, FollowTheBoardAndItsRegisters) {
    struct Case {
        const char* what;
        int mapper;
        uint8_t flags6;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        uint8_t pages;
    } cases[] = {
        {"NROM horizontal", 0, 0, {}, vcon::kHorizontalPages},
        {"NROM vertical", 0, 1, {}, vcon::kVerticalPages},
        {"four screens", 0, 8, {}, vcon::kVerticalPages},
        {"AxROM page 0", 7, 0, {{0x8000, 0x00}}, vcon::kOneScreenLow},
        {"AxROM page 1", 7, 0, {{0x8000, 0x10}}, vcon::kOneScreenHigh},
        {"MMC3 vertical", 4, 0, {{0xA000, 0}}, vcon::kVerticalPages},
        {"MMC3 horizontal", 4, 0, {{0xA000, 1}}, vcon::kHorizontalPages},
        {"MMC3 four screens", 4, 8, {{0xA000, 1}}, vcon::kVerticalPages},
        {"MMC1 one screen high",
         1,
         0,
         {{0x8000, 1}, {0x8000, 0}, {0x8000, 0}, {0x8000, 0}, {0x8000, 0}},
         vcon::kOneScreenHigh},
        {"MMC1 horizontal",
         1,
         0,
         {{0x8000, 1}, {0x8000, 1}, {0x8000, 0}, {0x8000, 0}, {0x8000, 0}},
         vcon::kHorizontalPages},
    };
    for (const Case& c : cases) {
        auto cart = Cart(Image(c.mapper, 2, 1, c.flags6));
        ASSERT_TRUE(cart);
        // Order matters for MMC1, which takes one bit per write, lowest first: 1, 1, 0, 0, 0 loads
        // 0x03, horizontal.
        for (auto [address, value] : c.writes) cart->CpuWrite(address, value);
        EXPECT_EQ(cart->NametablePages(), c.pages) << c.what;
    }
}

}  // namespace
