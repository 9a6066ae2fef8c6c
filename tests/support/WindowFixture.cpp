#include "support/WindowFixture.h"

#include <QApplication>
#include <QFile>

QTemporaryDir &WindowFixture::storeFolder()
{
    static QTemporaryDir dir;
    return dir;
}

void WindowFixture::setUpStore()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, storeFolder().path());
}

QString WindowFixture::storeFile()
{
    return storeFolder().filePath(QStringLiteral("Varnholt.ini"));
}

void WindowFixture::clearStore()
{
    QFile::remove(storeFile());
}

void WindowFixture::storeValue(const QString &key, const QString &value)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varnholt"));
    s.setValue(QStringLiteral("Glyphpress Software/") + key, value);
    s.sync();
}

glyphpress::Form1 &WindowFixture::start()
{
    form = std::make_unique<glyphpress::Form1>(prompts, settings);
    form->Form_Load();
    form->show();
    return *form;
}
