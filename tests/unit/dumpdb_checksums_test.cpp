// The checksums of the dump check: SHA-1 against the published test vectors, and the CRC-32
// arithmetic (of memory, of pieces put together, of repeated bytes) against zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "dumpdb/dumpdb_crc.h"
#include "dumpdb/sha1.h"

namespace {

// Pseudo-random but repeatable: the same n and seed give the same bytes on each run. With seed 1
// the first step gives 0x41C67EA6, so the first byte is 0xC6. The 32-bit product wraps around,
// which is defined for unsigned arithmetic.
std::string Bytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat quickly; the
        // lowest one merely alternates.
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

uint32_t ZlibCrc(const std::string& s) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

}  // namespace

TEST(Sha1, PublishedVectors) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // SHA-1 appends a 0x80 byte and an 8-byte length: 55 bytes come to exactly 64, one block,
    // while 56 need a second block.
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // 55, 56 and 64 bytes: the length goes into the last block or into one more.
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha1Hex(Sha1Of(c.input.data(), c.input.size())), c.digest)
            << c.input.substr(0, 20);
        // Fed in uneven pieces, across every block boundary: the same digest.
        Sha1 sha;
        // The step runs 1, 2, 3 up to 97 and then starts again at 1, so pieces begin at 0, 1, 3,
        // 6, 10. The offset moves by the old step before the new one is computed; the other order
        // would skip bytes. Empty input gets no Update at all.
        for (size_t at = 0, step = 1; at < c.input.size(); at += step, step = step % 97 + 1)
            sha.Update(c.input.data() + at, std::min(step, c.input.size() - at));
        EXPECT_EQ(Sha1Hex(sha.Finish()), c.digest);
    }
}

TEST(Sha1, HexReadsBackAndRefusesWhatIsNotADigest) {
    Sha1Digest d;
    ASSERT_TRUE(ParseSha1Hex("A9993E364706816ABA3E25717850C26C9CD0D89D", &d));
    EXPECT_EQ(Sha1Hex(d), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A refused text must leave the caller's digest as it was, so each bad text is checked against
    // this copy.
    const Sha1Digest before = d;
    const std::string bad[] = {"", "a9993e36", "a9993e364706816aba3e25717850c26c9cd0d89",
                               "g" + std::string(39, '0'), std::string(40, ' ')};
    for (const std::string& text : bad) {
        EXPECT_FALSE(ParseSha1Hex(text, &d)) << text;
        EXPECT_EQ(d, before);
    }
}

TEST(DumpDbCrc, AgreesWithZlib) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{1024}, size_t{65537}}) {
        std::string s = Bytes(n, static_cast<uint32_t>(n));
        EXPECT_EQ(dumpdb::Crc32(s.data(), s.size()), ZlibCrc(s)) << n;
        // Continued from the CRC of a first part.
        const size_t half = n / 2;
        // The third argument is the CRC of the bytes before. For n = 1 the first part is empty, so
        // its CRC must be a neutral start.
        EXPECT_EQ(dumpdb::Crc32(s.data() + half, n - half, dumpdb::Crc32(s.data(), half)),
                  ZlibCrc(s));
    }
}

TEST(DumpDbCrc, PiecesPutTogetherGiveTheCrcOfTheWhole) {
    const size_t lengths[] = {0, 1, 3, 1000, 16384, 65536, 524288};
    for (size_t a : lengths)
        for (size_t b : lengths) {
            // Different seeds keep the two pieces unlike each other, so joining them in the wrong
            // order would show.
            std::string first = Bytes(a, 11), second = Bytes(b, 29);
            EXPECT_EQ(dumpdb::Crc32Combine(ZlibCrc(first), ZlibCrc(second), b),
                      ZlibCrc(first + second))
                << a << " + " << b;
        }
    // Lengths beyond any file here: the same as zlib's own arithmetic.
    for (uint64_t b : {uint64_t{1} << 32, (uint64_t{1} << 40) + 12345})
        EXPECT_EQ(dumpdb::Crc32Combine(0x12345678u, 0x9ABCDEF0u, b),
                  static_cast<uint32_t>(
                      crc32_combine64(0x12345678u, 0x9ABCDEF0u, static_cast<z_off64_t>(b))));
}

TEST(DumpDbCrc, RepeatedBytes) {
    for (uint64_t n : {0, 1, 2, 3, 255, 256, 16384, 524288, 1000001})
        for (uint8_t v : {0x00, 0xFF, 0x86}) {
            // A length of 0 must give the CRC of nothing, whatever the byte value.
            std::string s(static_cast<size_t>(n), static_cast<char>(v));
            EXPECT_EQ(dumpdb::Crc32Repeat(v, n), ZlibCrc(s)) << n << " x " << int(v);
        }
}
