/*
 * Measures, copies and closes stdio streams for the image writers, and converts 32-bit values
 * independently of the host's byte order.
 */
#include "romfiles/file_io.h"

#include <algorithm>

namespace {
// One block of the copy loops: large enough to keep the stream calls few, small enough for the
// stack.
constexpr size_t kBlock = 16384;
}  // namespace

int64_t FileLength(FILE* file) {
    long position = ftell(file);
    if (position < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
    // A failure here leaves -1 in length, returned once the position is restored.
    long length = ftell(file);
    if (fseek(file, position, SEEK_SET) != 0) return -1;
    return length;
}

uint64_t CopyBytes(FILE* from, uint64_t count, FILE* to, FILE* alsoTo) {
    unsigned char block[kBlock];
    uint64_t done = 0;
    while (done < count) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, count - done));
        size_t got = fread(block, 1, want, from);
        if (got > 0) {
            fwrite(block, 1, got, to);
            if (alsoTo) fwrite(block, 1, got, alsoTo);
        }
        done += got;
        // A short read means end of input or an error; looping on would never finish.
        if (got < want) break;
    }
    return done;
}

bool FinishFile(FilePtr& file) {
    if (!file) return false;
    bool ok = !ferror(file.get()) && fflush(file.get()) == 0;
    // fclose stands first so that it runs even after a failed flush; release() keeps FilePtr from
    // closing twice.
    ok = fclose(file.release()) == 0 && ok;
    return ok;
}

void PutLE32(uint8_t* out, uint32_t value) {
    // 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLE32(const uint8_t* in) {
    // Without the casts, a top byte of 0x80 or more would shift into int's sign bit.
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}
