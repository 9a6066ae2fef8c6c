// Drives the real batch command headless over the text files of a folder and
// prints the elapsed milliseconds:
//   glyphpress-batch-bench <input-folder> <output-folder> [converters]
// converters is the settings' "Converters" (default: one per processor).
#include "app/ProgressBar.h"
#include "tests/support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    // Headless unless a platform is chosen (the real window under an X
    // server: QT_QPA_PLATFORM=xcb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <input-folder> <output-folder> [converters]\n", argv[0]);
        return 2;
    }
    SettingsSandbox::setUp();
    SettingsSandbox::store(glyphpress::SettingKey::Converters, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    WindowFixture window;
    glyphpress::Form1 &form = window.start();
    ScriptedPrompts &prompts = window.prompts;
    const QDir in(QString::fromLocal8Bit(argv[1]));
    for (const QString &name : in.entryList({"*.txt"}, QDir::Files, QDir::Name))
        form.fileList().appendRow(in.filePath(name));
    ui(form).Text1->setText(QString::fromLocal8Bit(argv[2]));

    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(ui(form).PushButton2, Qt::LeftButton);
    const qint64 ms = timer.elapsed();
    if (prompts.messages().size() != 1 || prompts.messages().first().text != QLatin1String("Done.")) {
        std::fprintf(stderr, "the batch did not end with Done.\n");
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(ms));
    return 0;
}
