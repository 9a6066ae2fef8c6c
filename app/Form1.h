#pragma once

#include "app/MousePointer.h"
#include "util/batch/StopRequest.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace glyphpress {

class BatchDriver;
class ConverterFile;
class DesktopLinks;
class DesktopProgress;
class FileList;
class ProgressBar;
class Prompts;
class SaveOptionControls;
class SettingsStore;
struct CommandContext;

// What the window's start-up finds around it.
struct StartupEnvironment {
    // The folder of the program: Samples/, HAND-M.CUR, drag.ico and x/o.cjs
    // are looked for there.
    QString programFolder;
    // The product's home page; empty: never opened.
    QString homePage;
    // The start's draw from 1 to 100; the home page opens on a 7.
    std::function<int()> draw;
};

// The location text of a handler of the main window, as the error report
// shows it: "in Glyphpress2021/08/31.Form1.<procedure> ".
QString form1Location(const char *procedure);

// The environment of the running program: the executable's folder, the
// home page the build names, a draw seeded from the seconds since midnight.
StartupEnvironment programEnvironment();

// The main window. It builds the controls under the names the commands use,
// owns the parts the commands work with (the file list, the save options,
// the pointer, the batch) and connects each event to its handler, which runs
// the command.
class Form1 : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kProductName = "Glyphpress Software";

    Form1(Prompts &prompts, SettingsStore &settings, StartupEnvironment environment = programEnvironment(),
          QWidget *parent = nullptr);
    ~Form1() override;

    // The start-up sequence, run once before the window is first shown.
    void Form_Load();

    FileList &fileList() { return *m_files; }
    MousePointer &mousePointer() { return m_pointer; }
    BatchDriver &batch() { return *m_batch; }
    // How results go to the desktop; a test may put a stand-in.
    void setDesktopLinks(DesktopLinks *links) { m_links = links; }
    // "Glyphpress Preferences" (Ctrl+, or the list's context menu): opened
    // window-modal, without waiting for it. The preview's converter is the
    // embedded one, written out while the dialog is open, unless a test
    // sets another program.
    void showPreferences();
    void setPreviewConverter(std::function<QString()> program) { m_previewConverter = std::move(program); }

    // Handlers.
    // The list's events: a row picked up for the reorder shows the drag
    // pointer, putting it down the arrow; a move over the list the ordinary
    // pointer; a removal asked for removes the selected row; dropped files
    // and folders are listed (the command line's too, as a drop).
    void ListView1_ItemClick();
    void ListView1_MouseUp();
    void ListView1_MouseMove();
    void ListView1_RemoveRequested();
    void ListView1_OLEDragDrop(const QStringList &paths);
    // The context menu of a row (or of the list's empty part, position 0):
    // "Open PNG" and "Show in Folder" on a row with a PNG, "Remove from
    // List" on any row.
    void ListView1_ContextMenu(int position, QPoint globalPosition);
    void PushButton9_Click();
    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void PushButton2_Click();
    void PushButton1_Click();
    void PushButton4_Click();
    void PushButton7_Click();
    void PushButton10_Click();
    // Escape: stops the running batch or folder walk.
    void Form_Escape();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    // Sets the pointer to target unless the hourglass shows.
    void movePointerTo(int target);
    // The pointer a move over the control's own area shows, if it has one.
    std::optional<int> pointerOver(const QObject *control) const;
    void storeOptionState();

    // The controls, under the names the commands and the error reports use;
    // each carries its name as its object name, so tests and accessibility
    // tools find it.
    QTreeWidget *ListView1 = nullptr;     // the list of files to convert, "TXT File(s)"
    QPushButton *PushButton1 = nullptr;   // "Add TXT File(s)": the open dialog
    QPushButton *PushButton4 = nullptr;   // "Add All TXT File(s) In Folder": a folder tree by extension
    QPushButton *PushButton9 = nullptr;   // "Clear List"
    QPushButton *PushButton10 = nullptr;  // "Load Sample/Example Files"
    QGroupBox *Frame3 = nullptr;          // "Save Option": the group of the two save options
    QRadioButton *Option1 = nullptr;      // "Save results to this folder:"
    QFrame *Frame4 = nullptr;             // holds the output folder and its picker; off under Option2
    QLineEdit *Text1 = nullptr;           // the output folder
    QPushButton *PushButton7 = nullptr;   // "...": picks the output folder
    QRadioButton *Option2 = nullptr;      // "Save results in folder of original file"
    QPushButton *PushButton2 = nullptr;   // "Start Converting To PNG": the batch
    ProgressBar *ProgressBar1 = nullptr;  // the batch's progress and the file being converted

    Prompts &m_prompts;
    SettingsStore &m_settings;
    StartupEnvironment m_environment;
    StopRequest m_stop;
    MousePointer m_pointer;
    std::unique_ptr<FileList> m_files;
    std::unique_ptr<SaveOptionControls> m_saveOptions;
    std::unique_ptr<CommandContext> m_context;
    std::unique_ptr<BatchDriver> m_batch;
    DesktopLinks *m_links = nullptr;  // the desktop's own unless a test sets one
    DesktopProgress *m_desktopProgress = nullptr;
    std::function<QString()> m_previewConverter;
    std::unique_ptr<ConverterFile> m_previewConverterFile;  // while the preferences are open
};

} // namespace glyphpress
