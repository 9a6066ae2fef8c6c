// glyphpress: the main window of the batch converter.
#include "app/Form1.h"
#include "app/QtPrompts.h"
#include "util/SettingsStore.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    glyphpress::QtPrompts prompts;
    glyphpress::SettingsStore settings;
    glyphpress::Form1 form(prompts, settings);
    form.Form_Load();
    form.show();
    return app.exec();
}
