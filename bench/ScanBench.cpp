// Drives the real "Add All TXT File(s) In Folder" command headless over a
// folder tree and prints the elapsed milliseconds and the rows added:
// glyphpress-scan-bench <folder> <extension>
#include "Form1.h"
#include "FileList.h"
#include "SettingsStore.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <extension>\n", argv[0]);
        return 2;
    }
    QTemporaryDir store;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store.path());
    ScriptedPrompts prompts;
    glyphpress::SettingsStore settings;
    glyphpress::Form1 form(prompts, settings);
    form.Form_Load();
    form.show();
    prompts.inputs << QString::fromLocal8Bit(argv[2]) << QString::fromLocal8Bit(argv[1]);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(form.PushButton4, Qt::LeftButton);
    const qint64 ms = timer.elapsed();
    std::printf("%lld %d\n", static_cast<long long>(ms), glyphpress::RowCount(form.ListView1));
    return 0;
}
