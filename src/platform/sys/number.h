// The one reader of the numbers that users type and that settings files hold.
//
// Two notations: decimal, and C notation (0x or 0X hexadecimal, a leading 0 octal, else decimal).
// Two extents: a leading number is the one a text starts with after white space, whatever follows
// (the way atoi and strtol read); a whole number is the whole text, white space around it allowed.
// Values beyond the range of long long are held at its ends, so long digit runs never overflow.
#pragma once

#include <cstddef>
#include <string_view>

namespace sys {

enum class Notation { Decimal, C };
enum class Sign { Any, MinusOnly, None };

struct NumberScan {
    bool found = false;  // at least one digit was read
    long long value = 0;
    size_t end = 0;  // the position after the number (after the sign and digits read)
};

// The number at `pos` itself: no white space is skipped.
NumberScan ScanNumber(std::string_view text, size_t pos, Notation notation, Sign sign = Sign::Any);

// False when the text does not start with a number; `value` is left alone then.
bool LeadingNumber(std::string_view text, Notation notation, long long* value,
                   Sign sign = Sign::Any);
// False when the text is not one number.
bool WholeNumber(std::string_view text, Notation notation, long long* value, Sign sign = Sign::Any);

bool IsWhiteSpace(char c);
int ClampToInt(long long value);

}  // namespace sys
