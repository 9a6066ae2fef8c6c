#include "tests/support/WindowFixture.h"

glyphpress::Form1 &WindowFixture::start()
{
    form = std::make_unique<glyphpress::Form1>(prompts, settings, environment);
    form->Form_Load();
    form->show();
    return *form;
}
