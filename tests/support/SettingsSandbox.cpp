#include "tests/support/SettingsSandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

void SettingsSandbox::setUp()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder().path());
}

void SettingsSandbox::useFolder(const QString &path)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

void SettingsSandbox::clear()
{
    QFile::remove(folder().filePath(QStringLiteral("Varnholt.ini")));
}

void SettingsSandbox::store(glyphpress::SettingKey key, const QString &value)
{
    glyphpress::SettingsStore().write(key, value);
}
