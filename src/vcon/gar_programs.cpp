#include "vcon/gar_programs.h"

#include <cstdint>

#include "vcon/console.h"
#include "vcon/slot_save.h"

namespace vcon {
namespace {

// What the plugin reads at $6000 + offset: a Game Action Replay's own RAM, else whatever the
// cartridge (or, with none, the open bus) answers there.
uint8_t ReadAt(Console& c, size_t offset) {
    const uint16_t address = static_cast<uint16_t>(0x6000 + offset);
    Cartridge* cart = c.Cart();
    if (!cart) return static_cast<uint8_t>(address >> 8);
    if (cart->IsGameActionReplay()) return cart->GarRam()[offset];
    return cart->CpuRead(address);
}

DeviceTask GarSet(Console& c) {
    co_await c.AsDevice().Delay(kGarInitUs);
    c.ReturnToBios();
}

// Only a Game Action Replay takes the bytes: any other cartridge keeps its save RAM as it is.
DeviceTask GarUp(Console& c) {
    Device& d = c.AsDevice();
    for (size_t i = 0; i < kGarRamBytes; ++i) {
        uint8_t byte = co_await d.Receive();
        Cartridge* cart = c.Cart();
        if (cart && cart->IsGameActionReplay()) cart->GarRam()[i] = byte;
    }
    // The RAM is kept for the next run once the whole program is in; a file that cannot be
    // written only means the next run starts with what was kept before.
    Cartridge* cart = c.Cart();
    if (cart && cart->IsGameActionReplay() && !cart->garSaveFile.empty())
        SaveGarRam(cart->GarRam(), cart->garSaveFile);
    for (;;) co_await d.Receive();
}

DeviceTask GarDown(Console& c) {
    Device& d = c.AsDevice();
    for (size_t i = 0; i < kGarRamBytes; ++i) d.Send(ReadAt(c, i));
    for (;;) co_await d.Receive();
}

}  // namespace

void RegisterGarPrograms() {
    RegisterProgram("garset", GarSet);
    RegisterProgram("garup", GarUp);
    RegisterProgram("gardn", GarDown);
}

}  // namespace vcon
