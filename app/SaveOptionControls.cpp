#include "app/SaveOptionControls.h"

#include <QLineEdit>
#include <QRadioButton>

namespace glyphpress {

bool SaveOptionControls::saveToFolder() const
{
    return m_option1->isChecked();
}

bool SaveOptionControls::saveBesideSource() const
{
    return m_option2->isChecked();
}

QString SaveOptionControls::outputFolder() const
{
    return m_text1->text();
}

void SaveOptionControls::setOutputFolder(const QString &folder)
{
    m_text1->setText(folder);
}

void SaveOptionControls::setChosen(QRadioButton *option, bool chosen)
{
    if (option->isChecked() == chosen)
        return;
    if (chosen) {
        option->setChecked(true);  // clears the other option of the group
    } else {
        // A radio button cannot be switched off while it is the chosen one.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

} // namespace glyphpress
