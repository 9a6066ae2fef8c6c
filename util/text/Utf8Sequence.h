#pragma once

// The well-formed UTF-8 byte sequences (Unicode, table 3-7). Plain C++, shared
// by the converter's text decoding and the program's file names.
#include <cstddef>

namespace glyphpress {

// What a lead byte allows: how many continuation bytes follow, and the range
// of the first of them. trailing is -1 for a byte that cannot start a sequence.
struct Utf8Lead {
    int trailing;
    unsigned char lo;
    unsigned char hi;
};

inline Utf8Lead utf8LeadOf(unsigned char c)
{
    if (c < 0x80)
        return {0, 0x80, 0xBF};
    if (c >= 0xC2 && c <= 0xDF)
        return {1, 0x80, 0xBF};
    if (c >= 0xE0 && c <= 0xEF)
        return {2, static_cast<unsigned char>(c == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(c == 0xED ? 0x9F : 0xBF)};
    if (c >= 0xF0 && c <= 0xF4)
        return {3, static_cast<unsigned char>(c == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(c == 0xF4 ? 0x8F : 0xBF)};
    return {-1, 0, 0};
}

// Length (1 to 4) of the well-formed sequence at p, or 0 when the bytes there
// are ill-formed or cut short by the end.
inline std::size_t utf8SequenceLength(const unsigned char *p, std::size_t left)
{
    const Utf8Lead lead = utf8LeadOf(p[0]);
    if (lead.trailing < 0 || left <= static_cast<std::size_t>(lead.trailing))
        return lead.trailing == 0 && left > 0 ? 1 : 0;
    if (lead.trailing == 0)
        return 1;
    if (p[1] < lead.lo || p[1] > lead.hi)
        return 0;
    for (int i = 2; i <= lead.trailing; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return static_cast<std::size_t>(lead.trailing) + 1;
}

}  // namespace glyphpress
