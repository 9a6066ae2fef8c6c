// Drives the real "Add All TXT File(s) In Folder" command headless over a
// folder tree and prints the elapsed milliseconds and the rows added:
// glyphpress-scan-bench <folder> <extension>
#include "tests/support/WindowFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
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
    SettingsSandbox::setUp();
    WindowFixture window;
    glyphpress::Form1 &form = window.start();
    ScriptedPrompts &prompts = window.prompts;
    prompts.inputs << QString::fromLocal8Bit(argv[2]) << QString::fromLocal8Bit(argv[1]);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(ui(form).PushButton4, Qt::LeftButton);
    const qint64 ms = timer.elapsed();
    std::printf("%lld %d\n", static_cast<long long>(ms), form.fileList().rowCount());
    return 0;
}
