#include "state/crc32.h"

uint32_t CRCtable[256];

void InitCRC() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        CRCtable[n] = c;
    }
}

uint32_t GetCRC(FILE* file) {
    if (CRCtable[1] == 0) InitCRC();
    long position = ftell(file);
    uint32_t crc = 0xFFFFFFFFu;
    if (fseek(file, 0, SEEK_SET) == 0) {
        // Buffered: the file is read in blocks, the table applied one byte at a time.
        unsigned char block[65536];
        size_t n;
        while ((n = fread(block, 1, sizeof block, file)) > 0)
            for (size_t i = 0; i < n; ++i) crc = CRCtable[(crc ^ block[i]) & 0xFF] ^ (crc >> 8);
    }
    clearerr(file);
    if (position >= 0) fseek(file, position, SEEK_SET);
    return crc ^ 0xFFFFFFFFu;
}
