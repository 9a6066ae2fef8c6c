#pragma once

#include <cstddef>
#include <string>

namespace rasterline {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// The encoding chosen by the file's first bytes (byte-order mark), and the
// number of mark bytes to skip. Without a complete mark the text is UTF-8.
TextEncoding detectEncoding(const std::string &bytes, std::size_t *markLength);

// Decodes the whole file content into valid UTF-8. Bytes that are not valid in
// the chosen encoding become U+FFFD, one for each maximal invalid subsequence.
// The input is consumed: valid UTF-8 without a mark is returned without a copy.
std::string decodeToUtf8(std::string bytes);

// Appends the UTF-8 form of a code point (which must be a scalar value).
void appendUtf8(std::string &out, char32_t cp);

// Reads one code point from valid UTF-8 at p and advances p past it.
inline char32_t nextCodePoint(const unsigned char *&p)
{
    unsigned c = *p++;
    if (c < 0x80)
        return c;
    if (c < 0xE0) {
        char32_t r = ((c & 0x1F) << 6) | (p[0] & 0x3F);
        p += 1;
        return r;
    }
    if (c < 0xF0) {
        char32_t r = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
        p += 2;
        return r;
    }
    char32_t r = ((c & 0x07) << 18) | ((p[0] & 0x3F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    p += 3;
    return r;
}

}  // namespace rasterline
