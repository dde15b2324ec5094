// The two image formats the ROM tools write and read: the iNES header and the UNIF chunks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ines {
inline constexpr size_t kHeaderBytes = 16;
inline constexpr uint8_t kSignature[4] = {'N', 'E', 'S', 0x1A};
inline constexpr int64_t kPrgUnit = 16384;
inline constexpr int64_t kChrUnit = 8192;
// The unit counts are single bytes.
inline constexpr int64_t kMaxUnits = 255;
// Flags byte 6.
inline constexpr uint8_t kVertical = 0x01;
inline constexpr uint8_t kBattery = 0x02;
inline constexpr uint8_t kFourScreen = 0x08;
}  // namespace ines

namespace unif {
inline constexpr size_t kHeaderBytes = 32;
inline constexpr uint32_t kRevision = 7;
inline constexpr size_t kChunkHeaderBytes = 8;

// Dumper information block.
inline constexpr size_t kDinfBytes = 204;
inline constexpr size_t kDinfNameField = 100;
inline constexpr size_t kDinfDay = 100;
inline constexpr size_t kDinfMonth = 101;
inline constexpr size_t kDinfYear = 102;
inline constexpr size_t kDinfProgram = 104;
inline constexpr size_t kDinfProgramField = 100;
inline constexpr const char* kDefaultDumper = "Vintermoss";
inline constexpr const char* kProgramText = "USB Korvane V4.0.0";

// MIRR values.
inline constexpr uint8_t kHorizontal = 0;
inline constexpr uint8_t kVertical = 1;
inline constexpr uint8_t kFourScreen = 4;
inline constexpr uint8_t kMapperControlled = 5;
inline constexpr const char* kMirroringNames[] = {"Horizontal",      "Vertical",
                                                  "Single-screen L", "Single-screen H",
                                                  "Four-screen",     "Mapper-controlled"};
}  // namespace unif
