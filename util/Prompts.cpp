/*
 * Holds the application title in one file-wide string and derives a title from a product name by
 * cutting words off its end.
 */
#include "util/Prompts.h"

namespace glyphpress {

namespace {
QString g_applicationTitle;
}

QString Prompts::applicationTitle()
{
    return g_applicationTitle;
}

void Prompts::setApplicationTitle(const QString &title)
{
    g_applicationTitle = title;
}

QString applicationTitleFor(const QString &productName)
{
    QString s = productName;
    do {
        const qsizetype space = s.lastIndexOf(QLatin1Char(' '));
        if (space < 0)
            break;
        s = s.left(space);
    } while (s.size() > 40);
    return s;
}

} // namespace glyphpress
