// The device programs of the RAM-cart loaders and flashers: they take what the client sends and
// store it into the writable cartridge in the slot, as the real cartridge would.
#pragma once

#include <cstdint>

namespace vcon {

void RegisterLoaderPrograms();

// Timings of the flash chips, in simulated microseconds.
inline constexpr uint64_t kSectorEraseUs = 25'000;    // one 4 KiB sector; one progress byte each
inline constexpr uint64_t kChipEraseUs = 20'000'000;  // the 4 MiB chip, before its one reply
// The 4 MiB flasher's client waits 30 s before it reads the reply.
static_assert(kChipEraseUs < 30'000'000);
// A progress byte or reply that comes late comes this long after the one before: past the
// link's read time-out, and past the 4 MiB flasher's fixed wait and time-out together.
inline constexpr uint64_t kLateEraseUs = 45'000'000;
// Programming one byte; taken, as the firmware's time per byte, only under the cost model.
inline constexpr uint64_t kByteProgramUs = 20;

// The result byte of the flashers: 0 when every byte reads back as sent.
enum FlashResult : uint8_t { kFlashOk = 0, kFlashVerifyFailed = 1, kFlashEraseFailed = 2 };

}  // namespace vcon
