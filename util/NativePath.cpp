/*
 * Converts between Linux file-name bytes and QString without loss: decoding keeps runs of valid
 * UTF-8 and maps each stray byte to a lone low surrogate, and encoding turns exactly those
 * surrogates back into their bytes.
 */
#include "util/NativePath.h"

#include "util/text/Utf8Sequence.h"

namespace glyphpress {

QString decodePath(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    bool ascii = true;
    // A name made only of bytes below 0x80 takes the fast path, where Latin-1 and UTF-8 agree.
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = p[i] < 0x80;
    if (ascii)
        return QString::fromLatin1(bytes);
    QString out;
    out.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        qsizetype j = i;
        while (j < size) {
            const auto n = static_cast<qsizetype>(utf8SequenceLength(p + j, static_cast<std::size_t>(size - j)));
            if (n == 0)
                break;
            j += n;
        }
        if (j > i)
            out += QString::fromUtf8(bytes.constData() + i, j - i);
        if (j < size) {
            // The byte that stopped the run becomes one code unit; for example, a stray byte 0xE9
            // becomes U+DCE9.
            out += QChar(char16_t(0xDC00 + p[j]));
            ++j;
        }
        i = j;
    }
    return out;
}

QByteArray encodePath(const QString &path)
{
    QByteArray out;
    out.reserve(path.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path.at(i).unicode();
        // A low surrogate right after a high one is half of a real character, so it is left for
        // toUtf8 to encode.
        if (u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !QChar::isHighSurrogate(path.at(i - 1).unicode()))) {
            out += path.mid(start, i - start).toUtf8();
            out += char(u - 0xDC00);
            start = i + 1;
        }
    }
    out += path.mid(start).toUtf8();
    return out;
}

} // namespace glyphpress
