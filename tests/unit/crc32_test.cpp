/*
 * Checks GetCRC against known CRC-32 values and checks that it leaves the stream where it was.
 * CrcOf writes a string to a temporary file, seeks to the case's position and takes the CRC from
 * there. InitCRC runs before the table entries are read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "state/crc32.h"

namespace {
struct Closer {
    void operator()(FILE* f) const { fclose(f); }
};

uint32_t CrcOf(const std::string& data, long position) {
    // The file deletes itself once Closer closes it, so nothing stays on disk.
    std::unique_ptr<FILE, Closer> f(tmpfile());
    fwrite(data.data(), 1, data.size(), f.get());
    fseek(f.get(), position, SEEK_SET);
    uint32_t crc = GetCRC(f.get());
    EXPECT_EQ(ftell(f.get()), position);
    return crc;
}
}  // namespace

TEST(Crc32, KnownValuesAndPositionRestored) {
    InitCRC();
    EXPECT_EQ(CRCtable[1], 0x77073096u);
    EXPECT_EQ(CRCtable[255], 0x2D02EF8Du);
    struct Case {
        std::string data;
        long position;
        uint32_t crc;
    } cases[] = {
        {"", 0, 0x00000000u},
        {"123456789", 0, 0xCBF43926u},
        {"123456789", 5, 0xCBF43926u},  // from the first byte whatever the position
        {"The quick brown fox jumps over the lazy dog", 43, 0x414FA339u},
        {std::string(100000, 'a'), 7, 0x1BE2FA87u},  // longer than one read block
    };
    for (const Case& c : cases) EXPECT_EQ(CrcOf(c.data, c.position), c.crc) << c.data.substr(0, 20);
}
