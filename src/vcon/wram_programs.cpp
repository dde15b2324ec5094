#include "vcon/wram_programs.h"

#include <cstddef>
#include <cstdint>

#include "vcon/console.h"

namespace vcon {
namespace {

// A page count, then that many 256-byte pages, stored into the cartridge's battery RAM from its
// start. Pages past the end of that RAM (or with none) are taken and dropped, as writes to an
// address with nothing behind it.
DeviceTask WramWrite(Console& c) {
    Device& d = c.AsDevice();
    const size_t bytes = size_t{co_await d.Receive()} * 256;
    for (size_t i = 0; i < bytes; ++i) {
        uint8_t byte = co_await d.Receive();
        Cartridge* cart = c.Cart();
        if (cart && i < cart->Wram().size()) cart->Wram()[i] = byte;
    }
    for (;;) co_await d.Receive();
}

DeviceTask Idle(Console& c) {
    for (;;) co_await c.AsDevice().Receive();
}

}  // namespace

void RegisterWramPrograms() {
    RegisterProgram("wramwrite", WramWrite);
    RegisterProgram("idle", Idle);
}

}  // namespace vcon
