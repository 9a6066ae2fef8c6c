#pragma once

#include "util/CommandContext.h"

class QLineEdit;
class QRadioButton;

namespace glyphpress {

// The save options as the window shows them: "Save results to this folder:"
// (Option1) with the folder in Text1, or "Save results in folder of original
// file" (Option2).
class SaveOptionControls : public SaveOptions {
public:
    SaveOptionControls(QRadioButton *option1, QRadioButton *option2, QLineEdit *text1)
        : m_option1(option1), m_option2(option2), m_text1(text1)
    {
    }

    bool saveToFolder() const override;
    bool saveBesideSource() const override;
    QString outputFolder() const override;
    void setOutputFolder(const QString &folder) override;

    // Sets an option on or off; switching one off leaves neither chosen.
    static void setChosen(QRadioButton *option, bool chosen);

private:
    QRadioButton *m_option1;
    QRadioButton *m_option2;
    QLineEdit *m_text1;
};

} // namespace glyphpress
