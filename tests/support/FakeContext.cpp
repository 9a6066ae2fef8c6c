#include "tests/support/FakeContext.h"

#include "util/AppError.h"

QString FakeContext::rowText(int position) const
{
    if (position < 1 || position > rows.size())
        glyphpress::raise(glyphpress::ErrInvalidArgument);
    return rows.at(position - 1);
}

QStringList rowsOf(const glyphpress::FileRows &files)
{
    QStringList out;
    for (int i = 1; i <= files.rowCount(); ++i)
        out << files.rowText(i);
    return out;
}
