#include "renderer/text/Wrap.h"

#include "renderer/text/CharProps.h"
#include "renderer/text/TextDecoder.h"

namespace rasterline {

namespace {

// One line, broken into pieces of at most columns cells, each followed by LF.
void wrapLine(std::string_view line, std::uint64_t columns, WrapMode mode, std::uint64_t tabCells, std::string &out,
              std::vector<bool> *continued)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(line.data());
    const auto *end = begin + line.size();
    const unsigned char *pieceStart = begin;
    const unsigned char *afterSpace = nullptr;  // where a word wrap may break in this piece
    std::uint64_t col = 0;
    bool first = true;
    auto emit = [&](const unsigned char *until) {
        out.append(reinterpret_cast<const char *>(pieceStart), std::size_t(until - pieceStart));
        out += '\n';
        if (continued)
            continued->push_back(!first);
        first = false;
    };
    for (const unsigned char *p = begin; p < end;) {
        const unsigned char *at = p;
        const unsigned c = *p;
        std::uint64_t cells;
        bool space = false;
        if (c == '\t') {
            cells = nextTabStop(col, tabCells) - col;
            space = true;
            ++p;
        } else if (c < 0x80) {
            cells = c >= 0x20 && c < 0x7F ? 1 : 0;
            space = c == ' ';
            ++p;
        } else {
            cells = charProps(nextCodePoint(p)).cells;
        }
        if (cells == 0 || col + cells <= columns || col == 0) {
            col += cells;
            if (space && mode == WrapMode::Word)
                afterSpace = p;
            continue;
        }
        // It does not fit: break.
        if (mode == WrapMode::Word && space) {
            emit(at);  // the space that breaks the line is dropped
            pieceStart = p;
            col = 0;
            afterSpace = nullptr;
            continue;
        }
        const unsigned char *cut = mode == WrapMode::Word && afterSpace ? afterSpace : at;
        // The spaces a word wrap breaks at end no line.
        const unsigned char *last = cut;
        if (cut == afterSpace)
            while (last > pieceStart && last[-1] == ' ')
                --last;
        emit(last);
        pieceStart = cut;
        afterSpace = nullptr;
        // Count again from the cut: the rest of the word and this character.
        col = 0;
        p = cut;
    }
    emit(end);
}

}  // namespace

std::string wrapText(std::string_view text, std::uint64_t columns, WrapMode mode, std::uint64_t tabCells,
                     std::vector<bool> *continued)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    forEachLine(text, [&](std::string_view line) { wrapLine(line, columns, mode, tabCells, out, continued); });
    return out;
}

}  // namespace rasterline
