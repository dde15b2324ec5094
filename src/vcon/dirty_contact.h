// A dirty or loose edge connector: reads from the cartridge in an address range come back with
// some bits flipped now and then, so that two dumps of the same cartridge can differ. The flips
// come from a seeded generator, so a test sees the same faults on every run.
#pragma once

#include <cstdint>

#include "platform/sys/profile.h"

namespace vcon {

enum class CartBus { Cpu, Ppu };

struct DirtyContact {
    bool enabled = false;
    CartBus bus = CartBus::Cpu;
    uint16_t from = 0x0000;  // the address range whose reads are affected, both ends included
    uint16_t to = 0xFFFF;
    uint8_t bits = 0x01;            // the bits that may flip; each one flips on its own
    uint32_t chancePerMillion = 0;  // for each of those bits, on each read in the range
    uint64_t seed = 1;
    bool operator==(const DirtyContact&) const = default;
};

// The keys DirtyBus ("cpu" or "ppu"; anything else, or none, leaves the contact clean),
// DirtyFrom, DirtyTo, DirtyBits (0x notation allowed), DirtyChance (in a million, 0-1000000) and
// DirtySeed of the virtual console's section.
DirtyContact ReadDirtyContact(const sys::IniFile& ini);

// The contact in use: what each read of the cartridge passes through.
class ContactNoise {
  public:
    explicit ContactNoise(const DirtyContact& contact);
    uint8_t Read(CartBus bus, uint16_t address, uint8_t value);
    const DirtyContact& Contact() const { return contact_; }

  private:
    uint64_t Next();
    DirtyContact contact_;
    uint64_t state_;
};

}  // namespace vcon
