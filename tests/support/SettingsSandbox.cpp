/*
 * Redirects the settings store through XDG_CONFIG_HOME to one temporary folder kept for the whole
 * process.
 */
#include "tests/support/SettingsSandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir &folder()
{
    // Made at the first call and removed at program exit.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

void SettingsSandbox::setUp()
{
    // Qt's own dialogs instead of the desktop's.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    useFolder(folder().path());
}

void SettingsSandbox::useFolder(const QString &path)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
}

void SettingsSandbox::clear()
{
    // Removes only this file; a missing file is no error.
    QFile::remove(folder().filePath(QStringLiteral("Varnholt.ini")));
}

void SettingsSandbox::store(glyphpress::SettingKey key, const QString &value)
{
    // A fresh store, opened under the folder in use now.
    glyphpress::SettingsStore().write(key, value);
}
