#include "NativePath.h"

namespace glyphpress {

namespace {

// Length of the valid UTF-8 sequence at p (1 to 4), or 0 when invalid.
int validSequence(const unsigned char *p, qsizetype left)
{
    const unsigned c = p[0];
    if (c < 0x80)
        return 1;
    int n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 2;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 3;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (left <= n || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 2; i <= n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return n + 1;
}

} // namespace

QString DecodePath(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    bool ascii = true;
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
            const int n = validSequence(p + j, size - j);
            if (n == 0)
                break;
            j += n;
        }
        if (j > i)
            out += QString::fromUtf8(bytes.constData() + i, j - i);
        if (j < size) {
            out += QChar(char16_t(0xDC00 + p[j]));
            ++j;
        }
        i = j;
    }
    return out;
}

QByteArray EncodePath(const QString &path)
{
    QByteArray out;
    out.reserve(path.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path.at(i).unicode();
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
