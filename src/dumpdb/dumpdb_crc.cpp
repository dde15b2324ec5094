#include "dumpdb/dumpdb_crc.h"

#include <zlib.h>

#include <limits>

namespace dumpdb {

uint32_t Crc32(const void* data, size_t length, uint32_t crc) {
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), length));
}

uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    // zlib's combine is A moved past lengthB bytes, then B added in; it takes the length as a
    // signed offset, so a longer move is made in steps (combining with 0 only moves A).
    constexpr uint64_t kStep = static_cast<uint64_t>(std::numeric_limits<z_off64_t>::max());
    for (; lengthB > kStep; lengthB -= kStep)
        crcA = static_cast<uint32_t>(crc32_combine64(crcA, 0, static_cast<z_off64_t>(kStep)));
    return static_cast<uint32_t>(crc32_combine64(crcA, crcB, static_cast<z_off64_t>(lengthB)));
}

uint32_t Crc32Repeat(uint8_t value, uint64_t count) {
    // Doubling: the CRC of 2n copies is that of n copies combined with itself.
    uint32_t result = 0;  // of no bytes
    uint32_t piece = Crc32(&value, 1);
    uint64_t pieceLength = 1;
    for (; count != 0; count >>= 1) {
        if (count & 1) result = Crc32Combine(result, piece, pieceLength);
        if (count > 1) {
            piece = Crc32Combine(piece, piece, pieceLength);
            pieceLength *= 2;
        }
    }
    return result;
}

}  // namespace dumpdb
