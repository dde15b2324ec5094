/*
 * Compares reads of the same chip held in memory as byte strings and puts the result into one
 * sentence. Compare fills a ChipComparison from two reads, which DescribeDifference turns into
 * text. Settle takes a third read and votes byte by byte, and DescribeUnsettled reports what the
 * vote left open. Both counting loops count every difference but store only the first kListed, so
 * the sentences can end in "and N more". Nothing is kept between calls.
 */
#include "dumpdb/read_compare.h"

#include <algorithm>
#include <cstdio>

namespace readcmp {
namespace {

std::string Hex(unsigned value, int digits) {
    char text[16];
    snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Offsets in as many hex digits as the chip's size needs, four at least.
int OffsetDigits(size_t size) {
    // The last offset is size - 1, so a size of 65536 still fits four digits (0xFFFF), while 65537
    // takes five.
    int digits = 4;
    while (digits < 8 && size > (size_t{1} << (4 * digits))) ++digits;
    return digits;
}

std::string Bytes(size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

}  // namespace

ChipComparison Compare(bool inFirst, const std::string& first, bool inSecond,
                       const std::string& second) {
    ChipComparison c;
    c.inFirst = inFirst;
    c.inSecond = inSecond;
    c.firstSize = inFirst ? first.size() : 0;
    c.secondSize = inSecond ? second.size() : 0;
    // With a read absent, differing stays 0 and the presence flags alone decide Identical(): a
    // chip absent from both reads counts as identical.
    if (!inFirst || !inSecond) return c;
    // Bytes past the shorter read are not counted in differing; they show only as unequal sizes.
    const size_t common = std::min(first.size(), second.size());
    for (size_t i = 0; i < common; ++i) {
        if (first[i] == second[i]) continue;
        if (c.listed.size() < kListed)
            c.listed.push_back(
                {i, static_cast<uint8_t>(first[i]), static_cast<uint8_t>(second[i])});
        ++c.differing;
    }
    return c;
}

std::string DescribeDifference(const char* chip, const ChipComparison& c, const char* firstName,
                               const char* secondName) {
    if (c.Identical()) return {};
    const std::string name = chip;
    // Identical() has ruled out a chip absent from both, so exactly one read has it here.
    if (!c.inFirst || !c.inSecond)
        return name + " was sent only by the " + (c.inFirst ? firstName : secondName) + ".";
    std::string text = name + " differs: ";
    if (c.firstSize != c.secondSize) {
        text += "the " + std::string(firstName) + " has " + Bytes(c.firstSize) + ", the " +
                secondName + " " + Bytes(c.secondSize);
        // The shorter read is a plain prefix of the longer one, so there are no offsets to list.
        if (c.differing == 0) return text + ".";
        text += "; " + Bytes(c.differing) + " of the first " +
                std::to_string(std::min(c.firstSize, c.secondSize)) +
                (c.differing == 1 ? " differs" : " differ");
    } else {
        text += Bytes(c.differing) + " of " + std::to_string(c.firstSize);
    }
    const int digits = OffsetDigits(std::max(c.firstSize, c.secondSize));
    for (size_t i = 0; i < c.listed.size(); ++i) {
        const Difference& d = c.listed[i];
        text += i == 0 ? ", at " : ", ";
        text += Hex(static_cast<unsigned>(d.offset), digits) + " (" + Hex(d.first, 2) + " " +
                firstName + ", " + Hex(d.second, 2) + " " + secondName + ")";
    }
    if (c.differing > c.listed.size())
        text += " and " + std::to_string(c.differing - c.listed.size()) + " more";
    return text + ".";
}

std::string JoinChipNames(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

Settlement Settle(const std::string& first, const std::string& second, const std::string& third) {
    Settlement s;
    // Starting from the first read means only outvoted bytes need writing; unsettled ones keep its
    // value.
    s.data = first;
    if (first.size() != second.size() || first.size() != third.size()) {
        s.sameSizes = false;
        return s;
    }
    for (size_t i = 0; i < first.size(); ++i) {
        const char a = first[i], b = second[i], c = third[i];
        if (a == b) continue;  // the third read cannot outvote two that agree
        // Reads 0x5A, 0x5E, 0x5E give 0x5E and count as settled; 0x5A, 0x5E, 0x5F keep 0x5A and
        // count as unsettled.
        if (c == a || c == b) {
            s.data[i] = c;
            ++s.settled;
            continue;
        }
        if (s.listed.size() < kListed)
            s.listed.push_back(
                {i, {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)}});
        ++s.unsettled;
    }
    return s;
}

std::string DescribeUnsettled(const char* chip, const Settlement& s) {
    const std::string name = chip;
    // Must come before the count test: on unequal sizes unsettled is still 0, and the empty text
    // would read as settled.
    if (!s.sameSizes) return name + ": the three reads differ in size, so nothing is settled.";
    if (s.unsettled == 0) return {};
    std::string text = name + ": " + Bytes(s.unsettled) +
                       (s.unsettled == 1 ? " differs" : " differ") + " in all three reads";
    const int digits = OffsetDigits(s.data.size());
    for (size_t i = 0; i < s.listed.size(); ++i) {
        const Unsettled& u = s.listed[i];
        text += (i == 0 ? ", at " : ", ") + Hex(static_cast<unsigned>(u.offset), digits) + " (" +
                Hex(u.values[0], 2) + ", " + Hex(u.values[1], 2) + ", " + Hex(u.values[2], 2) + ")";
    }
    if (s.unsettled > s.listed.size())
        text += " and " + std::to_string(s.unsettled - s.listed.size()) + " more";
    return text + ".";
}

}  // namespace readcmp
