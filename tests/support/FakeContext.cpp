/*
 * Implements the fake context's row reading and the batch's taking of rows over in-memory lists;
 * takeNextRow first grows taken to the row count, so rows appended since the last take count as
 * not taken.
 */
#include "tests/support/FakeContext.h"

#include "util/AppError.h"

#include <algorithm>

QString FakeContext::rowText(int position) const
{
    // Positions run from 1 to the row count; anything else raises invalid argument (5), as the
    // real list does.
    if (position < 1 || position > rows.size())
        glyphpress::raise(glyphpress::ErrInvalidArgument);
    return rows.at(position - 1);
}

int FakeContext::takeNextRow()
{
    // New entries are false, so appended rows become takeable.
    taken.resize(rows.size());
    const qsizetype next = taken.indexOf(false);
    if (next < 0)
        return 0;
    taken[next] = true;
    return int(next) + 1;
}

int FakeContext::rowsNotTaken() const
{
    // With 3 rows and taken [true], this gives 2; min keeps the count from going below zero.
    return int(rows.size() - std::min(rows.size(), qsizetype(taken.count(true))));
}

QStringList rowsOf(const glyphpress::FileRows &files)
{
    QStringList out;
    for (int i = 1; i <= files.rowCount(); ++i)
        out << files.rowText(i);
    return out;
}
