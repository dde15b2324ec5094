// The Game Action Replay plugins' device programs: "garset" readies the cartridge and goes back
// to the BIOS, "garup" stores 2048 bytes from the host into the cartridge's RAM, "gardn" sends
// that RAM to the host.
#pragma once

#include <cstddef>

namespace vcon {
inline constexpr size_t kGarRamBytes = 0x800;
// How long the initialization takes on the device before the BIOS listens again.
inline constexpr unsigned kGarInitUs = 200'000;
void RegisterGarPrograms();
}  // namespace vcon
