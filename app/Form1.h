#pragma once

#include "BatchDriver.h"
#include "FileList.h"
#include "IntakeHost.h"

#include <QCursor>

#include <memory>
#include <QWidget>

class QFrame;
class QMimeData;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace glyphpress {

class Prompts;
class ProgressBar;
class SettingsStore;

// The main window. Its controls keep the names the commands use, and its
// handlers are the commands: they wire the window's events to the plain code
// of util/, convert/ and intake/.
class Form1 : public QWidget, public BatchWindow, public IntakeHost {
    Q_OBJECT

public:
    // Pointer values of the window: 0 lets every control show its own
    // pointer; 11 (busy) and 99 (the custom image) apply over every control.
    enum Pointer { PointerDefault = 0, PointerBusy = 11, PointerCustom = 99 };

    static constexpr const char *kProductName = "Glyphpress Software";

    Form1(Prompts &prompts, SettingsStore &settings, QWidget *parent = nullptr);
    ~Form1() override;

    // The start-up sequence, run once before the window is first shown.
    void Form_Load();

    int MousePointer() const { return m_mousePointer; }
    void setMousePointer(int pointer);

    // Appends one row holding a full path: the call every intake command uses.
    void AddRow(const QString &path);

    // Handlers.
    void ListView1_KeyDown(int keyCode);
    void ListView1_DblClick();
    void ListView1_MouseDown();
    void ListView1_ItemClick(QTreeWidgetItem *item);
    void ListView1_MouseMove(QPoint position);
    void ListView1_MouseUp();
    void PushButton9_Click();
    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void PushButton2_Click();
    void PushButton1_Click();
    void PushButton4_Click();
    void PushButton7_Click();
    // Drag and drop onto the list: whether it can be dropped, and the drop.
    bool ListView1_OLEDragOver(const QMimeData *data);
    void ListView1_OLEDragDrop(const QMimeData *data);

    // What the batch reads and writes of the window.
    int rowCount() const override;
    QString rowText(int position) const override;
    bool option1Chosen() const override;
    bool option2Chosen() const override;
    QString outputFolderText() const override;
    ProgressSink &progressBar() override;
    void setBusyPointer(bool busy) override;
    Prompts &prompts() override { return m_prompts; }

    // What the intake commands use of the window.
    QWidget *ownerWindow() override { return this; }
    QString readSetting(SettingKey key, const QString &defaultValue) override;
    void writeSetting(SettingKey key, const QString &value) override;
    void appendRow(const QString &path) override { AddRow(path); }
    void appendRows(const QStringList &paths) override;
    void setOutputFolderText(const QString &text) override;
    BatchDriver &batch() { return m_batch; }

    QTreeWidget *ListView1 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton4 = nullptr;
    QPushButton *PushButton9 = nullptr;
    QPushButton *PushButton10 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QRadioButton *Option1 = nullptr;
    QFrame *Frame4 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *PushButton7 = nullptr;
    QRadioButton *Option2 = nullptr;
    QPushButton *PushButton2 = nullptr;
    ProgressBar *ProgressBar1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void removeSelectedRow();
    void storeOptionState();
    // Sets an option button on or off, also clearing the last chosen one.
    static void setOptionChosen(QRadioButton *option, bool chosen);

    Prompts &m_prompts;
    SettingsStore &m_settings;
    std::unique_ptr<ListReorder> m_reorder;  // made with the list
    BatchDriver m_batch;
    int m_mousePointer = PointerDefault;
    bool m_overrideCursor = false;
    QCursor m_customPointer;
    bool m_hasCustomPointer = false;
};

} // namespace glyphpress
