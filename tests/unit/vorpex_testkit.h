// Cartridges with 6502 programs for the debugger's tests, and the byte exchanges of the debugger
// spoken directly over the link.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "link/io.h"
#include "vcon/cartridge.h"

namespace vorpex_test {

using Bytes = std::vector<uint8_t>;

// An iNES image: PRG is NOP ($EA) everywhere but for the first byte of each 8 KiB, which is the
// chunk's number (so a bank sample shows which bank a window holds), the code placed into the
// last 16 KiB bank by CPU address ($C000-$FFFF) and the vectors. CHR holds the number of each
// 1 KiB in its first byte.
struct Cart {
    int mapper = 0;
    int prg16 = 1;
    int chr8 = 1;
    bool battery = false;
    uint16_t nmi = 0xC100, reset = 0xC000, irq = 0xC200;
    std::vector<std::pair<uint16_t, Bytes>> code;

    Cart& At(uint16_t address, Bytes bytes) {
        code.emplace_back(address, std::move(bytes));
        return *this;
    }

    Bytes Image() const {
        Bytes image =
            harness::Ines{.prg16 = prg16, .chr8 = chr8, .mapper = mapper, .battery = battery}
                .Header();
        Bytes prg(static_cast<size_t>(prg16) * 0x4000, 0xEA);
        for (size_t chunk = 0; chunk < prg.size() / 0x2000; ++chunk)
            prg[chunk * 0x2000] = static_cast<uint8_t>(chunk);
        const size_t last = prg.size() - 0x4000;
        for (const auto& [address, bytes] : code)
            for (size_t i = 0; i < bytes.size(); ++i) prg[last + (address - 0xC000) + i] = bytes[i];
        const uint16_t vectors[3] = {nmi, reset, irq};
        for (int v = 0; v < 3; ++v) {
            prg[prg.size() - 6 + 2 * v] = static_cast<uint8_t>(vectors[v]);
            prg[prg.size() - 5 + 2 * v] = static_cast<uint8_t>(vectors[v] >> 8);
        }
        image.insert(image.end(), prg.begin(), prg.end());
        Bytes chr(static_cast<size_t>(chr8) * 0x2000, 0);
        for (size_t k = 0; k < chr.size() / 0x400; ++k) chr[k * 0x400] = static_cast<uint8_t>(k);
        image.insert(image.end(), chr.begin(), chr.end());
        return image;
    }
};

inline void Insert(harness::Harness& h, const Bytes& image) {
    ASSERT_TRUE(h.InsertImage(image));
}

inline std::filesystem::path CpuDataDir() {
    return harness::DataFile("cpu");
}

inline Bytes ReadData(const std::string& name) {
    return harness::ReadBytes((CpuDataDir() / name).string());
}

// The register answer of the debugger.
struct Regs {
    uint8_t a = 0, x = 0, y = 0, p = 0, s = 0;
    uint16_t pc = 0, breakpoint = 0;
    unsigned cycles = 0;
    uint8_t status = 0;
};

inline Regs GetRegs() {
    Regs r;
    uint8_t in[12] = {};
    EXPECT_EQ(WriteByte(0x02), 1);
    for (uint8_t& b : in) EXPECT_EQ(ReadByte(&b), 1);
    r.a = in[0];
    r.x = in[1];
    r.y = in[2];
    r.p = in[3];
    r.s = in[4];
    r.pc = static_cast<uint16_t>(in[5] | in[6] << 8);
    r.breakpoint = static_cast<uint16_t>(in[7] | in[8] << 8);
    r.cycles = static_cast<unsigned>(in[9] | in[10] << 8);
    r.status = in[11];
    return r;
}

inline void SetRegs(const Regs& r) {
    for (int b : {0x01, int{r.a}, int{r.x}, int{r.y}, int{r.p}, int{r.s}, r.pc & 0xFF, r.pc >> 8,
                  r.breakpoint & 0xFF, r.breakpoint >> 8})
        EXPECT_EQ(WriteByte(b), 1);
}

// Bytes the debugger answers to a command.
inline Bytes Answer(std::initializer_list<int> sent, size_t count) {
    for (int b : sent) EXPECT_EQ(WriteByte(b), 1);
    Bytes out(count);
    for (uint8_t& b : out) EXPECT_EQ(ReadByte(&b), 1);
    return out;
}

}  // namespace vorpex_test
