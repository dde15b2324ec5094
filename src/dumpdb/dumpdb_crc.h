// CRC-32 of data in memory, and the arithmetic that puts the CRC-32s of pieces together into the
// CRC-32 of the whole: the dump list gives one CRC per chip, a dump is all chips of a kind in one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dumpdb {

// The standard reflected CRC-32; `crc` is the CRC of the bytes before these (0 for none).
uint32_t Crc32(const void* data, size_t length, uint32_t crc = 0);
// The CRC-32 of A followed by B, from the CRC-32 of A, that of B and the length of B.
uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);
// The CRC-32 of `count` bytes of `value`, without going through them.
uint32_t Crc32Repeat(uint8_t value, uint64_t count);

}  // namespace dumpdb
