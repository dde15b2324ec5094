/*
 * Reads decimal or C-style integers out of text without allocating or failing on long digit runs.
 * ScanNumber does the parsing at an exact position; LeadingNumber and WholeNumber skip white space
 * first and differ in whether they accept text after the number. No state is kept between calls.
 */
#include "platform/sys/number.h"

#include <climits>

namespace sys {
namespace {

// Yields up to 15 whatever the base, so the caller must still compare the result with its base.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

size_t SkipWhiteSpace(std::string_view text, size_t pos) {
    while (pos < text.size() && IsWhiteSpace(text[pos])) ++pos;
    return pos;
}

}  // namespace

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int ClampToInt(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

NumberScan ScanNumber(std::string_view text, size_t pos, Notation notation, Sign sign) {
    NumberScan scan;
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && sign != Sign::None &&
        (text[p] == '-' || (text[p] == '+' && sign == Sign::Any))) {
        negative = text[p] == '-';
        ++p;
    }
    int base = 10;
    if (notation == Notation::C && p < text.size() && text[p] == '0') {
        // "0x" counts as a prefix only when a hexadecimal digit follows; else the 0 is the number.
        bool hexadecimal = p + 2 < text.size() && (text[p + 1] == 'x' || text[p + 1] == 'X') &&
                           DigitValue(text[p + 2]) >= 0;
        // The 0 stays unread for octal, so it counts as a digit: "08" gives 0 and ends before the
        // 8.
        base = hexadecimal ? 16 : 8;
        if (hexadecimal) p += 2;
    }
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    unsigned long long magnitude = 0;
    const size_t digits = p;
    for (; p < text.size(); ++p) {
        int digit = DigitValue(text[p]);
        if (digit < 0 || digit >= base) break;
        unsigned long long d = static_cast<unsigned long long>(digit);
        // Testing before multiplying avoids wraparound; once at the limit, further digits are
        // consumed but leave it there.
        magnitude = magnitude > (limit - d) / base ? limit : magnitude * base + d;
    }
    if (p == digits) return scan;
    scan.found = true;
    scan.end = p;
    // A magnitude of 2^63 does not fit long long, so LLONG_MIN is assigned directly instead of by
    // negation.
    if (!negative)
        scan.value = static_cast<long long>(magnitude);
    else if (magnitude == limit)
        scan.value = LLONG_MIN;
    else
        scan.value = -static_cast<long long>(magnitude);
    return scan;
}

bool LeadingNumber(std::string_view text, Notation notation, long long* value, Sign sign) {
    NumberScan scan = ScanNumber(text, SkipWhiteSpace(text, 0), notation, sign);
    if (scan.found) *value = scan.value;
    return scan.found;
}

bool WholeNumber(std::string_view text, Notation notation, long long* value, Sign sign) {
    NumberScan scan = ScanNumber(text, SkipWhiteSpace(text, 0), notation, sign);
    // "12 " passes and "12a" fails, with the caller's value untouched on failure.
    if (!scan.found || SkipWhiteSpace(text, scan.end) != text.size()) return false;
    *value = scan.value;
    return true;
}

}  // namespace sys
