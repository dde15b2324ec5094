/*
 * Turns the ini settings into a fault description and flips bits in cartridge reads according to
 * it. ContactNoise keeps its own generator state, which carries over from one read to the next.
 * The flips therefore depend on the seed and on the order of the matching reads.
 */
#include "vcon/dirty_contact.h"

#include <string>

#include "platform/sys/number.h"
#include "vcon/config.h"

namespace vcon {
namespace {

constexpr uint32_t kMillion = 1000000;

// Text that does not parse gives the fallback; a parsed number is clamped, so DirtyBits=0x1FF
// becomes 0xFF instead of being cut by the caller's cast.
long long Number(const sys::IniFile& ini, const char* key, long long fallback, long long low,
                 long long high) {
    long long value = fallback;
    if (!sys::WholeNumber(ini.GetString(kSection, key, "", 63), sys::Notation::C, &value))
        return fallback;
    return value < low ? low : value > high ? high : value;
}

}  // namespace

DirtyContact ReadDirtyContact(const sys::IniFile& ini) {
    DirtyContact c;
    const std::string bus = ini.GetString(kSection, "DirtyBus", "", 15);
    if (bus != "cpu" && bus != "ppu") return c;
    c.enabled = true;
    c.bus = bus == "cpu" ? CartBus::Cpu : CartBus::Ppu;
    c.from = static_cast<uint16_t>(Number(ini, "DirtyFrom", 0, 0, 0xFFFF));
    c.to = static_cast<uint16_t>(Number(ini, "DirtyTo", 0xFFFF, 0, 0xFFFF));
    c.bits = static_cast<uint8_t>(Number(ini, "DirtyBits", 0x01, 0, 0xFF));
    c.chancePerMillion = static_cast<uint32_t>(Number(ini, "DirtyChance", 0, 0, kMillion));
    c.seed = static_cast<uint64_t>(Number(ini, "DirtySeed", 1, 0, 1LL << 62));
    return c;
}

ContactNoise::ContactNoise(const DirtyContact& contact) : contact_(contact), state_(contact.seed) {}

// splitmix64: small, fast and the same on every platform.
uint64_t ContactNoise::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

uint8_t ContactNoise::Read(CartBus bus, uint16_t address, uint8_t value) {
    // Reads that return here draw no number, so they leave later flips unchanged.
    if (!contact_.enabled || bus != contact_.bus || address < contact_.from ||
        address > contact_.to)
        return value;
    // Each selected bit draws once: bits 0x05 advance the state twice per read. The remainder is 0
    // to 999999, so chance 0 never flips and 1000000 always does.
    for (int bit = 0; bit < 8; ++bit)
        if ((contact_.bits >> bit & 1) && Next() % kMillion < contact_.chancePerMillion)
            value = static_cast<uint8_t>(value ^ (1u << bit));
    return value;
}

}  // namespace vcon
