/*
 * Turns a file's bytes into UTF-8. A byte-order mark picks UTF-8, UTF-16 or UTF-32 in either byte
 * order, and plain UTF-8 is assumed when there is none. Valid UTF-8 is returned as it came, minus
 * its mark. Anything else is rebuilt, with U+FFFD for each ill-formed UTF-8 subpart, unpaired
 * surrogate, out-of-range UTF-32 value or leftover partial unit.
 */
#include "renderer/text/TextDecoder.h"

#include "util/text/Utf8Sequence.h"

#include <cstdint>
#include <cstring>

using glyphpress::Utf8Lead;
using glyphpress::utf8LeadOf;
using glyphpress::utf8SequenceLength;

namespace rasterline {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the longest valid UTF-8 prefix of [p, end).
std::size_t validUtf8Prefix(const unsigned char *begin, const unsigned char *end)
{
    const unsigned char *p = begin;
    while (p < end) {
        // Skip ASCII eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // Any byte with its top bit set leaves the fast loop, and the sequence check below
            // takes over from that word.
            if (w & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const std::size_t n = utf8SequenceLength(p, static_cast<std::size_t>(end - p));
        // A length of 0 means an ill-formed sequence starts at p, so the prefix ends just before
        // it.
        if (n == 0)
            break;
        p += n;
    }
    return static_cast<std::size_t>(p - begin);
}

// UTF-8 with U+FFFD for every maximal subpart of an ill-formed sequence.
void repairUtf8(const unsigned char *p, const unsigned char *end, std::string &out)
{
    while (p < end) {
        std::size_t ok = validUtf8Prefix(p, end);
        out.append(reinterpret_cast<const char *>(p), ok);
        p += ok;
        if (p >= end)
            break;
        // p starts an ill-formed sequence: consume its maximal subpart.
        const Utf8Lead lead = utf8LeadOf(*p++);
        for (int i = 0; i < lead.trailing && p < end; ++i) {
            const unsigned b = *p;
            // The first trailing byte must fall within the lead's own range; later ones need only
            // the 10xxxxxx form. A lead wanting two trailing bytes, followed by one fitting byte
            // and then "A", gives one U+FFFD for the pair, and "A" is copied by the next pass.
            if (i == 0 ? (b < lead.lo || b > lead.hi) : ((b & 0xC0) != 0x80))
                break;
            ++p;
        }
        appendUtf8(out, kReplacement);
    }
}

unsigned read16(const unsigned char *p, bool big)
{
    return big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

void decodeUtf16(const unsigned char *p, const unsigned char *end, bool big, std::string &out)
{
    while (end - p >= 2) {
        unsigned u = read16(p, big);
        p += 2;
        if (u < 0xD800 || u > 0xDFFF) {
            appendUtf8(out, u);
        } else if (u <= 0xDBFF && end - p >= 2) {
            unsigned v = read16(p, big);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                p += 2;
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
            } else {
                // The unit after an unpaired high surrogate is not consumed, so it is read again
                // on its own.
                appendUtf8(out, kReplacement);
            }
        } else {
            appendUtf8(out, kReplacement);
        }
    }
    // An odd byte left over gives one U+FFFD.
    if (p != end)
        appendUtf8(out, kReplacement);
}

void decodeUtf32(const unsigned char *p, const unsigned char *end, bool big, std::string &out)
{
    while (end - p >= 4) {
        std::uint32_t u = big ? (std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
                              : (std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
        p += 4;
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            appendUtf8(out, kReplacement);
        else
            appendUtf8(out, u);
    }
    // One to three bytes left over give a single U+FFFD.
    if (p != end)
        appendUtf8(out, kReplacement);
}

}  // namespace

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // Example: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

TextEncoding detectEncoding(const std::string &bytes, std::size_t *markLength)
{
    // Past the end, -1 matches no byte, so input shorter than a mark reads as plain UTF-8.
    auto at = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1; };
    TextEncoding enc = TextEncoding::Utf8;
    std::size_t mark = 0;
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        enc = TextEncoding::Utf8Bom;
        mark = 3;
    } else if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00) {
        enc = TextEncoding::Utf32LE;
        mark = 4;
    } else if (at(0) == 0xFF && at(1) == 0xFE) {
        enc = TextEncoding::Utf16LE;
        mark = 2;
    } else if (at(0) == 0xFE && at(1) == 0xFF) {
        enc = TextEncoding::Utf16BE;
        mark = 2;
    } else if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF) {
        enc = TextEncoding::Utf32BE;
        mark = 4;
    }
    if (markLength)
        *markLength = mark;
    return enc;
}

std::string decodeToUtf8(std::string bytes)
{
    std::size_t mark = 0;
    const TextEncoding enc = detectEncoding(bytes, &mark);
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data()) + mark;
    const auto *end = reinterpret_cast<const unsigned char *>(bytes.data()) + bytes.size();
    std::string out;
    switch (enc) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        // When the text is already valid, the argument's own buffer is returned, so no further
        // copy of the text is made.
        if (validUtf8Prefix(begin, end) == static_cast<std::size_t>(end - begin)) {
            if (mark)
                bytes.erase(0, mark);
            return bytes;
        }
        // Each ill-formed byte can become the three bytes of U+FFFD, so this reserve is only a
        // starting size and the string grows past it when needed.
        out.reserve(bytes.size() + bytes.size() / 8);
        repairUtf8(begin, end, out);
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        // One two-byte UTF-16 unit becomes at most three bytes of UTF-8, and a four-byte pair
        // becomes four, so one and a half times the input is enough.
        out.reserve(bytes.size() + bytes.size() / 2);
        decodeUtf16(begin, end, enc == TextEncoding::Utf16BE, out);
        break;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        // Four bytes of UTF-32 never need more than four bytes of UTF-8.
        out.reserve(bytes.size());
        decodeUtf32(begin, end, enc == TextEncoding::Utf32BE, out);
        break;
    }
    return out;
}

}  // namespace rasterline
