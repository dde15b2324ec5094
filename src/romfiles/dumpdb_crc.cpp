#include "romfiles/dumpdb_crc.h"

#include "state/crc32.h"

namespace dumpdb {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
// In the reflected order the highest bit stands for x^0.
constexpr uint32_t kOne = 0x80000000u;

// a * b modulo the CRC polynomial.
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = kOne; m != 0 && a != 0; m >>= 1) {
        if (a & m) {
            product ^= b;
            a ^= m;
        }
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(8 n) modulo the polynomial: the factor that moves a CRC past n zero bytes.
uint32_t ShiftFactor(uint64_t bytes) {
    // x^(2^k) for k = 0..63, squared up from x^1.
    static const auto kPowers = [] {
        struct Table {
            uint32_t value[64];
        } t{};
        t.value[0] = kOne >> 1;
        for (int k = 1; k < 64; ++k) t.value[k] = MultiplyModP(t.value[k - 1], t.value[k - 1]);
        return t;
    }();
    uint32_t factor = kOne;
    for (int k = 3; bytes != 0 && k < 64; ++k, bytes >>= 1)
        if (bytes & 1) factor = MultiplyModP(kPowers.value[k], factor);
    return factor;
}

// Eight bytes a step: table k holds the CRC of a byte followed by k zero bytes.
struct SliceTables {
    uint32_t t[8][256];
};

const SliceTables& Slices() {
    static const SliceTables tables = [] {
        if (CRCtable[1] == 0) InitCRC();
        SliceTables s{};
        for (int n = 0; n < 256; ++n) {
            s.t[0][n] = CRCtable[n];
            for (int k = 1; k < 8; ++k)
                s.t[k][n] = (s.t[k - 1][n] >> 8) ^ CRCtable[s.t[k - 1][n] & 0xFF];
        }
        return s;
    }();
    return tables;
}

}  // namespace

uint32_t Crc32(const void* data, size_t length, uint32_t crc) {
    const SliceTables& s = Slices();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (; length >= 8; p += 8, length -= 8) {
        const uint32_t lo = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                   uint32_t{p[3]} << 24);
        crc = s.t[7][lo & 0xFF] ^ s.t[6][(lo >> 8) & 0xFF] ^ s.t[5][(lo >> 16) & 0xFF] ^
              s.t[4][lo >> 24] ^ s.t[3][p[4]] ^ s.t[2][p[5]] ^ s.t[1][p[6]] ^ s.t[0][p[7]];
    }
    for (; length > 0; ++p, --length) crc = s.t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Crc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    return MultiplyModP(ShiftFactor(lengthB), crcA) ^ crcB;
}

uint32_t Crc32Repeat(uint8_t value, uint64_t count) {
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
