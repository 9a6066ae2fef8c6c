#include "app/Skin.h"

#include "util/AppError.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

namespace glyphpress {

namespace {

void useButtonFace(QWidget *w)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, w->palette().color(QPalette::Button));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

} // namespace

QString FindSkinFile(const QString &programFolder)
{
    const QFileInfo info(programFolder + QStringLiteral("/x/o.cjs"));
    // An ordinary file: not a folder, not a hidden one.
    if (!info.isFile() || info.isHidden())
        return QString();
    return info.filePath();
}

QString ResolveSheetUrls(const QString &sheet, const QString &folder)
{
    static const QRegularExpression url(QStringLiteral(R"(url\(\s*(["']?)([^"')]*)\1\s*\))"));
    QString out;
    qsizetype last = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString target = m.captured(2).trimmed();
        out += sheet.mid(last, m.capturedStart() - last);
        const bool relative = !target.isEmpty() && !target.startsWith(QLatin1Char('/'))
                              && !target.startsWith(QLatin1Char(':')) && QUrl(target).scheme().size() <= 1;
        out += relative ? QStringLiteral("url(\"%1/%2\")").arg(folder, target) : m.captured(0);
        last = m.capturedEnd();
    }
    out += sheet.mid(last);
    return out;
}

void ApplySkin(QWidget *window, const QString &skinFile)
{
    useButtonFace(window);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QLabel *>(w)
            || (qobject_cast<QFrame *>(w) && w->metaObject()->className() == QByteArrayLiteral("QFrame"))
            || w->inherits("QGroupBox"))
            useButtonFace(w);
    }
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly))
        raise(file.error() == QFileDevice::PermissionsError ? ErrPermissionDenied : ErrFileNotFound);
    const QString sheet = QString::fromUtf8(file.readAll());
    // The skin component's option flags and its properties 5 and 10 have no
    // counterpart in a style sheet: nothing to set for them here.
    window->setStyleSheet(ResolveSheetUrls(sheet, QFileInfo(skinFile).absolutePath()));
}

} // namespace glyphpress
