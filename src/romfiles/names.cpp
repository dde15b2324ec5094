/*
 * Works on names as text alone, without touching the disk: it cuts extensions, numbers bank files
 * and vets or prints chunk ID bytes.
 */
#include "romfiles/names.h"

#include <cstdio>

std::string MakeBaseName(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

// Unlike MakeBaseName, this cuts at a leading dot too: ".nes" gives an empty string here and stays
// ".nes" there.
std::string SplitBaseName(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

std::string BankFileName(std::string_view inputPath, int bank) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name(inputPath);
    name += '.';
    // Bank 26 is 0x01A, so game.prg becomes game.prg.01A; only the low twelve bits count.
    name += kHex[(bank >> 8) & 15];
    name += kHex[(bank >> 4) & 15];
    name += kHex[bank & 15];
    return name;
}

bool IsSafeNameChar(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string PrintableId(const uint8_t id[4]) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (id[i] >= 0x20 && id[i] < 0x7F) {
            out += static_cast<char>(id[i]);
        } else {
            // Room for four characters, such as \x1A, and the terminating null.
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", id[i]);
            out += hex;
        }
    }
    return out;
}
