#pragma once

// Letters folded as a file system that ignores case would, for telling which
// rows of a batch may take each other's name. One fold for the window and
// the converter: UTF-8 letters lowered by the C.UTF-8 locale, ASCII by hand;
// bytes that are not UTF-8 stay as they are.
#include "util/text/Utf8Sequence.h"

#include <cwctype>
#include <locale.h>
#include <string>

namespace glyphpress {

inline std::string foldCase(const std::string &name)
{
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::string folded;
    folded.reserve(name.size());
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    std::size_t left = name.size();
    while (left > 0) {
        const std::size_t n = utf8SequenceLength(p, left);
        if (n <= 1) {
            folded += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
            ++p;
            --left;
            continue;
        }
        char32_t c = *p & (0xFF >> (n + 1));
        for (std::size_t i = 1; i < n; ++i)
            c = (c << 6) | (p[i] & 0x3F);
        if (unicode)
            c = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), unicode));
        if (c < 0x800) {
            folded += static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            folded += static_cast<char>(0xE0 | (c >> 12));
            folded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            folded += static_cast<char>(0xF0 | (c >> 18));
            folded += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            folded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        folded += static_cast<char>(0x80 | (c & 0x3F));
        p += n;
        left -= n;
    }
    return folded;
}

}  // namespace glyphpress
