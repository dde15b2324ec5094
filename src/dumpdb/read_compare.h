// Two or three reads of the same chips compared byte by byte: where a dirty contact changed
// bytes, told in a few lines, and a third read that settles each byte by the two that agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace readcmp {

// How many differing offsets the lines name.
inline constexpr size_t kListed = 4;

struct Difference {
    size_t offset;
    uint8_t first;
    uint8_t second;
};

// One chip as two reads gave it; a chip a read did not send is absent.
struct ChipComparison {
    bool inFirst = false;
    bool inSecond = false;
    size_t firstSize = 0;
    size_t secondSize = 0;
    size_t differing = 0;            // bytes of the shorter read that differ
    std::vector<Difference> listed;  // the first kListed of them
    bool Identical() const {
        return inFirst == inSecond && firstSize == secondSize && differing == 0;
    }
};

ChipComparison Compare(bool inFirst, const std::string& first, bool inSecond,
                       const std::string& second);

// "PRG differs: 3 bytes of 32768, at 0x0012 (0x5A first read, 0x5E second read), ..." and the
// like; empty when identical. The names tell the two reads apart in the text.
std::string DescribeDifference(const char* chip, const ChipComparison& c, const char* firstName,
                               const char* secondName);

// "PRG, CHR and WRAM", "PRG and CHR", "PRG".
std::string JoinChipNames(const std::vector<std::string>& names);

struct Unsettled {
    size_t offset;
    uint8_t values[3];
};

// Byte by byte, the value two of the three reads agree on.
struct Settlement {
    bool sameSizes = true;  // false: the reads differ in size, and nothing is settled
    std::string data;       // where no two agree, the first read's byte
    size_t settled = 0;     // bytes on which the first two reads differed and the third decided
    size_t unsettled = 0;   // bytes on which all three differ
    std::vector<Unsettled> listed;  // the first kListed of those
    bool Complete() const { return sameSizes && unsettled == 0; }
};

Settlement Settle(const std::string& first, const std::string& second, const std::string& third);

// "PRG: 2 bytes differ in all three reads, at 0x0010 (0x01, 0x02, 0x03), ..."; empty when
// settled.
std::string DescribeUnsettled(const char* chip, const Settlement& s);

}  // namespace readcmp
