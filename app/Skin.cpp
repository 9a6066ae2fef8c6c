#include "app/Skin.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

#include <cerrno>

namespace glyphpress {

namespace {

constexpr qint64 kMaxSkinBytes = 4 << 20;  // a style sheet, never more

void useButtonFace(QWidget *w)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, w->palette().color(QPalette::Button));
    palette.setColor(QPalette::WindowText, w->palette().color(QPalette::ButtonText));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

} // namespace

QString findSkinFile(const QString &programFolder)
{
    const QFileInfo info(programFolder + QStringLiteral("/x/o.cjs"));
    // An ordinary file: not a folder, not a hidden one.
    if (!info.isFile() || info.isHidden())
        return QString();
    return info.filePath();
}

QString resolveSheetUrls(const QString &sheet, const QString &folder)
{
    static const QRegularExpression url(QStringLiteral(R"(url\(\s*(["']?)([^"')]*)\1\s*\))"));
    QString out;
    qsizetype last = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString target = m.captured(2).trimmed();
        out += sheet.mid(last, m.capturedStart() - last);
        const bool resource = target.startsWith(QLatin1Char(':'));
        const bool relative = !target.isEmpty() && !target.startsWith(QLatin1Char('/')) && !resource
                              && QUrl(target).scheme().size() <= 1;
        const QString file = relative ? folder + QLatin1Char('/') + target : target;
        // Qt reads what a url() names while it styles the window: a FIFO
        // there would keep the window from ever appearing. Only regular
        // files are kept; anything else draws as no picture.
        if (!resource && !target.isEmpty() && !isRegularFile(file))
            out += QStringLiteral("none");
        else
            out += relative ? QStringLiteral("url(\"%1\")").arg(file) : m.captured(0);
        last = m.capturedEnd();
    }
    out += sheet.mid(last);
    return out;
}

void applySkin(QWidget *window, const QString &skinFile)
{
    useButtonFace(window);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QLabel *>(w)
            || (qobject_cast<QFrame *>(w) && w->metaObject()->className() == QByteArrayLiteral("QFrame"))
            || w->inherits("QGroupBox"))
            useButtonFace(w);
    }
    // A skin larger than any style sheet is reported as what it is, not as
    // a file that is missing.
    if (QFileInfo(skinFile).size() > kMaxSkinBytes)
        raiseErrno(EFBIG);
    QByteArray bytes;
    raiseIfError(readSmallRegularFile(skinFile, kMaxSkinBytes, bytes));
    const QString sheet = QString::fromUtf8(bytes);
    // The skin component's option flags and its properties 5 and 10 have no
    // counterpart in a style sheet: nothing to set for them here.
    window->setStyleSheet(resolveSheetUrls(sheet, QFileInfo(skinFile).absolutePath()));
}

} // namespace glyphpress
