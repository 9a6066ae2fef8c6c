#include "app/Form1.h"

#include "app/CursorFile.h"
#include "app/DesktopLinks.h"
#include "app/DesktopProgress.h"
#include "app/FileList.h"
#include "app/PreferencesDialog.h"
#include "app/ProgramIcon.h"
#include "app/ProgressBar.h"
#include "app/SaveOptionControls.h"
#include "app/Skin.h"
#include "convert/BatchDriver.h"
#include "convert/ConverterFile.h"
#include "intake/FolderScan.h"
#include "intake/IntakeCommands.h"
#include "samples/SampleFiles.h"
#include "util/AppError.h"
#include "util/BuildConfig.h"
#include "util/CommandContext.h"
#include "util/ErrorTrap.h"
#include "util/FileHelpers.h"
#include "util/Paths.h"
#include "util/Prompts.h"
#include "util/SettingsStore.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QTime>
#include <QTreeWidget>

#include <initializer_list>
#include <optional>
#include <utility>

namespace glyphpress {

namespace {

// Window geometry is designed in twips: 15 to a pixel at 96 dots per inch.
int twips(int t)
{
    return qRound(t / 15.0);
}

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

QFont arialBold(double points)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

const QString kListToolTip = QStringLiteral(
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to reveal full names.");

} // namespace

QString form1Location(const char *procedure)
{
    return QStringLiteral("in Glyphpress2021/08/31.Form1.") + QLatin1String(procedure) + QLatin1Char(' ');
}

StartupEnvironment programEnvironment()
{
    return {QCoreApplication::applicationDirPath(), QLatin1String(kHomePage), [] {
                // Seeded from the seconds since midnight; n from 1 to 100.
                QRandomGenerator generator(quint32(QTime::currentTime().msecsSinceStartOfDay() / 1000));
                return 1 + int(generator.generateDouble() * 100);
            }};
}

Form1::Form1(Prompts &prompts, SettingsStore &settings, StartupEnvironment environment, QWidget *parent)
    : QWidget(parent), m_prompts(prompts), m_settings(settings), m_environment(std::move(environment))
{
    createControls();
    m_files = std::make_unique<FileList>(ListView1, [] { return QCursor::pos().y(); });
    m_saveOptions = std::make_unique<SaveOptionControls>(Option1, Option2, Text1);
    m_context = std::make_unique<CommandContext>(
        CommandContext{m_prompts, m_settings, *m_files, *m_saveOptions, *ProgressBar1, m_pointer, this, m_stop});
    m_batch = std::make_unique<BatchDriver>(*m_context);
    m_links = new DesktopLinks(this);
    m_desktopProgress = new DesktopProgress(this);
    m_batch->setObserver(m_desktopProgress);
    // Every message box has the application's title, also one that comes
    // while the window starts, before the start-up sets the title again.
    Prompts::setApplicationTitle(applicationTitleFor(QLatin1String(kProductName)));
    // Settings that cannot be saved are told once; the program goes on with
    // them in memory.
    m_settings.onFirstWriteFailure([this](const QString &file, const QString &reason) {
        m_prompts.messageBox(QStringLiteral("Settings cannot be saved to %1: %2. Changes to them are kept only "
                                            "until the program closes.")
                                 .arg(file, reason),
                             QString(), Prompts::Buttons::Ok, Prompts::Icon::Warning, Prompts::Answer::Ok);
    });
    connectHandlers();
}

Form1::~Form1()
{
    m_settings.onFirstWriteFailure({});
}

void Form1::createControls()
{
    setFixedSize(twips(8040), twips(6720));
    setFont(arialBold(9));
    setAutoFillBackground(true);
    // The window is white in every theme, so what is drawn straight on it
    // (the group title, the option texts) is dark in every theme too. The
    // controls with a background of their own keep the theme's colours.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    white.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6d, 0x6d, 0x6d));  // 5.1:1 on white
    setPalette(white);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    place(ListView1, 120, 120, 7800, 2535);
    ListView1->setColumnCount(1);
    ListView1->setHeaderHidden(false);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->header()->setStretchLastSection(false);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListView1->setToolTip(kListToolTip);
    ListView1->setAccessibleName(QStringLiteral("Files to convert"));
    ListView1->setAccessibleDescription(kListToolTip);
    ListView1->viewport()->setMouseTracking(true);
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->setDragEnabled(false);  // pressing and moving a row reorders, it starts no drag

    auto button = [this](const char *name, const QString &caption, int l, int t, int w, int h) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setFont(arialBold(11.25));
        place(b, l, t, w, h);
        return b;
    };
    PushButton1 = button("PushButton1", QStringLiteral("Add TXT File(s)"), 120, 2750, 3840, 405);
    PushButton4 = button("PushButton4", QStringLiteral("Add All TXT File(s) In Folder"), 4080, 2750, 3840, 405);
    PushButton9 = button("PushButton9", QStringLiteral("Clear List"), 120, 3260, 3840, 405);
    PushButton10 = button("PushButton10", QStringLiteral("Load Sample/Example Files"), 4080, 3260, 3840, 405);

    Frame3 = new QGroupBox(QStringLiteral("Save Option"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    place(Frame3, 120, 3705, 7800, 1815);
    Option1 = new QRadioButton(QStringLiteral("Save results to this folder:"), Frame3);
    Option1->setObjectName(QStringLiteral("Option1"));
    place(Option1, 240, 300, 3615, 255);
    Frame4 = new QFrame(Frame3);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setAccessibleName(QStringLiteral("Folder for the results"));
    place(Frame4, 480, 510, 6840, 810);
    Text1 = new QLineEdit(Frame4);
    Text1->setObjectName(QStringLiteral("Text1"));
    place(Text1, 240, 300, 5670, 345);
    Text1->setAccessibleName(QStringLiteral("Output folder"));
    Text1->setAccessibleDescription(QStringLiteral("The folder the PNGs are saved to"));
    PushButton7 = new QPushButton(QStringLiteral("..."), Frame4);
    PushButton7->setObjectName(QStringLiteral("PushButton7"));
    PushButton7->setFont(arialBold(11.25));
    place(PushButton7, 6000, 300, 600, 345);
    PushButton7->setAccessibleName(QStringLiteral("Choose output folder"));
    Option2 = new QRadioButton(QStringLiteral("Save results in folder of original file"), Frame3);
    Option2->setObjectName(QStringLiteral("Option2"));
    place(Option2, 240, 1410, 3615, 255);
    Option1->setChecked(true);

    PushButton2 = button("PushButton2", QStringLiteral("Start Converting To PNG"), 120, 5640, 7800, 405);
    ProgressBar1 = new ProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    place(ProgressBar1, 120, 6180, 7800, 405);
    ProgressBar1->setHint(QStringLiteral("Press Escape to stop a conversion or a folder scan."));
    ProgressBar1->setAccessibleName(QStringLiteral("Conversion progress"));

    // Keyboard order: the list, the bar, then the buttons as designed.
    setTabOrder(ListView1, ProgressBar1);
    setTabOrder(ProgressBar1, PushButton1);
    setTabOrder(PushButton1, PushButton4);
    setTabOrder(PushButton4, PushButton2);
    setTabOrder(PushButton2, PushButton9);
    setTabOrder(PushButton9, PushButton10);
    setTabOrder(PushButton10, Option1);
}

void Form1::connectHandlers()
{
    connect(m_files.get(), &FileList::rowPickedUp, this, &Form1::ListView1_ItemClick);
    connect(m_files.get(), &FileList::reorderEnded, this, &Form1::ListView1_MouseUp);
    connect(m_files.get(), &FileList::pointerMoved, this, &Form1::ListView1_MouseMove);
    connect(m_files.get(), &FileList::removeRequested, this, &Form1::ListView1_RemoveRequested);
    connect(m_files.get(), &FileList::pathsDropped, this, &Form1::ListView1_OLEDragDrop);
    connect(m_files.get(), &FileList::rowMenuRequested, this, &Form1::ListView1_ContextMenu);
    connect(PushButton9, &QPushButton::clicked, this, &Form1::PushButton9_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(PushButton10, &QPushButton::clicked, this, &Form1::PushButton10_Click);
    // Pointer moves reach the handlers without a button held.
    setMouseTracking(true);
    for (QWidget *w : std::initializer_list<QWidget *>{PushButton1, PushButton4, PushButton9, PushButton10, PushButton2,
                                                       PushButton7, Frame3, Frame4, Text1}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option1_Click();
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option2_Click();
    });
    connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    // Escape anywhere in the window stops what runs.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &Form1::Form_Escape);
    auto *preferences = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), this);
    preferences->setContext(Qt::WindowShortcut);
    connect(preferences, &QShortcut::activated, this, &Form1::showPreferences);
}

void Form1::Form_Load()
{
    ErrorTrap trap(m_prompts, form1Location("Form_Load"));
    const QString &folder = m_environment.programFolder;
    trap.step(100, [&] {
        if (const QString skin = findSkinFile(folder); !skin.isEmpty())
            applySkin(this, skin);
    });
    const QString hand = folder + QStringLiteral("/HAND-M.CUR");
    if (trap.test(102, [&] { return PathExists(hand); })) {
        trap.step(104, [&] {
            const std::optional<QCursor> cursor = loadCursorFile(hand, devicePixelRatioF());
            if (!cursor)
                glyphpress::raise(ErrInvalidPicture);
            m_pointer.setCustomImage(*cursor);
        });
    }
    trap.step(106, [&] {
        if (m_environment.draw && m_environment.draw() == 7 && !m_environment.homePage.isEmpty())
            m_prompts.openWebPage(m_environment.homePage);
    });
    // The sample files are recorded while none are (an empty sample folder
    // records nothing, so it is looked at again at the next start).
    FolderScan scan(m_prompts);
    for (int line : {108, 128}) {
        if (trap.test(line, [&] { return m_settings.read(SettingKey::Snapshot).isEmpty(); }))
            trap.step(line, [&] { RecordSampleFiles(m_settings, scan, folder); });
    }
    trap.step(130, [&] {
        setWindowTitle(QLatin1String(kProductName));
        setWindowIcon(ProgramIcon());
        Prompts::setApplicationTitle(applicationTitleFor(QLatin1String(kProductName)));
    });
    trap.step(132, [&] { ListView1->setHeaderLabels({QStringLiteral("TXT File(s)")}); });
    trap.step(134, [&] { ListView1->setColumnWidth(0, twips(7000)); });
    trap.step(136, [&] { Text1->setText(m_settings.read(SettingKey::OutputFolder)); });
    trap.step(138, [&] { SaveOptionControls::setChosen(Option1, m_settings.readBoolean(SettingKey::Option1)); });
    trap.step(140, [&] { SaveOptionControls::setChosen(Option2, m_settings.readBoolean(SettingKey::Option2)); });
    if (trap.test(142, [&] { return Option1->isChecked(); }))
        trap.step(144, [&] { Frame4->setEnabled(true); });
    else
        trap.step(146, [&] { Frame4->setEnabled(false); });
}

void Form1::ListView1_RemoveRequested()
{
    if (m_pointer.isBusy())
        return;
    if (m_files->rowCount() == 0)
        return;
    m_files->removeSelectedRow();  // rows but none selected: nothing to remove
}

void Form1::showPreferences()
{
    if (PreferencesDialog *open = findChild<PreferencesDialog *>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    std::function<QString()> converter = m_previewConverter;
    if (!converter) {
        converter = [this] {
            if (!m_previewConverterFile) {
                m_previewConverterFile = std::make_unique<ConverterFile>(RemoveOnSignal::Armed::PreviewConverter);
                ignoringErrors([&] { m_previewConverterFile->write(embeddedConverter()); });
            }
            return m_previewConverterFile->path();
        };
    }
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    auto *dialog = new PreferencesDialog(m_prompts, m_settings, converter,
                                         selected.isEmpty() ? QString() : selected.first()->text(0), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QObject::destroyed, this, [this] {
        if (m_previewConverterFile) {
            m_previewConverterFile->discard();
            m_previewConverterFile.reset();
        }
    });
    dialog->open();
}

void Form1::ListView1_ContextMenu(int position, QPoint globalPosition)
{
    auto *menu = new QMenu(ListView1);
    menu->setObjectName(QStringLiteral("RowMenu"));
    menu->setAccessibleName(position ? QStringLiteral("Row") : QStringLiteral("List"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    auto preferences = [&] {
        QAction *action = menu->addAction(QStringLiteral("Preferences..."), this, &Form1::showPreferences);
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
        action->setToolTip(QStringLiteral("Face, size, colours and margin of the PNGs"));
    };
    if (position == 0) {  // the list's empty part
        preferences();
        menu->popup(globalPosition);
        return;
    }
    // Why a marked row gave no PNG, for whoever cannot point at it: said in
    // a message, which a screen reader reads too.
    if (const QString reason = m_files->failureOf(position); !reason.isEmpty()) {
        const QString file = GetFileName(m_files->rowText(position));
        QAction *why = menu->addAction(QStringLiteral("Why No PNG?"), this, [this, file, reason] {
            m_prompts.messageBox(QStringLiteral("No PNG for %1: %2.").arg(file, reason), QString(),
                                 Prompts::Buttons::Ok, Prompts::Icon::None, Prompts::Answer::Ok);
        });
        why->setToolTip(QStringLiteral("No PNG: ") + reason);
        menu->addSeparator();
    }
    // Only a PNG still there is offered: one removed since shows so instead.
    // A row that gave pages opens its first, and shows them all.
    const QStringList pngs = m_files->resultsOf(position);
    if (!pngs.isEmpty()) {
        const QString png = pngs.first();
        QAction *open = menu->addAction(QStringLiteral("Open PNG"), this, [this, png] { m_links->openFile(png); });
        open->setToolTip(QStringLiteral("Open %1 in the desktop's image viewer").arg(png));
        QAction *show =
            menu->addAction(QStringLiteral("Show in Folder"), this, [this, pngs] { m_links->showInFolder(pngs); });
        show->setToolTip(pngs.size() > 1 ? QStringLiteral("Show its %1 pages in the file manager").arg(pngs.size())
                                         : QStringLiteral("Show %1 in the file manager").arg(png));
        menu->addSeparator();
    }
    // Removes the row as the Delete key does: the row is the selected one,
    // and nothing happens while a batch runs.
    QAction *remove = menu->addAction(QStringLiteral("Remove from List"), this, [this, position] {
        if (QTreeWidgetItem *item = ListView1->topLevelItem(position - 1)) {
            ListView1->setCurrentItem(item);
            ListView1_RemoveRequested();
        }
    });
    remove->setEnabled(!m_pointer.isBusy());
    menu->addSeparator();
    preferences();
    menu->popup(globalPosition);
}

void Form1::PushButton9_Click()
{
    ErrorTrap trap(m_prompts, form1Location("PushButton9_Click"));
    trap.step(100, [&] {
        if (m_pointer.isBusy())
            return;
        m_files->clear();
    });
}

void Form1::ListView1_ItemClick()
{
    // The drag pointer is read from disk at every row click; without the file
    // the reorder works all the same.
    if (const std::optional<QCursor> drag =
            loadCursorFile(m_environment.programFolder + QStringLiteral("/drag.ico"), ListView1->devicePixelRatioF()))
        ListView1->viewport()->setCursor(*drag);
}

void Form1::ListView1_MouseMove()
{
    movePointerTo(MousePointer::Default);
}

void Form1::ListView1_MouseUp()
{
    ListView1->viewport()->setCursor(Qt::ArrowCursor);
}

void Form1::storeOptionState()
{
    m_settings.write(SettingKey::Option1, booleanText(Option1->isChecked()));
    m_settings.write(SettingKey::Option2, booleanText(Option2->isChecked()));
    Frame4->setEnabled(Option1->isChecked());
}

void Form1::Option1_Click()
{
    storeOptionState();
}

void Form1::Option2_Click()
{
    storeOptionState();
}

void Form1::Text1_Change()
{
    m_settings.write(SettingKey::OutputFolder, Text1->text());
}

void Form1::PushButton2_Click()
{
    m_batch->convertList(form1Location("PushButton2_Click"));
}

void Form1::PushButton1_Click()
{
    addFilesViaOpenDialog(*m_context, form1Location("PushButton1_Click"));
}

void Form1::PushButton4_Click()
{
    addAllFilesOfExtension(*m_context, form1Location("PushButton4_Click"));
}

void Form1::PushButton7_Click()
{
    pickOutputFolder(*m_context, form1Location("PushButton7_Click"));
}

void Form1::ListView1_OLEDragDrop(const QStringList &paths)
{
    addDroppedPaths(*m_context, paths);
}

void Form1::PushButton10_Click()
{
    ErrorTrap trap(m_prompts, form1Location("PushButton10_Click"));
    trap.step(100, [&] { LoadSampleFiles(*m_context, m_environment.programFolder); });
}

void Form1::movePointerTo(int target)
{
    if (!m_pointer.isBusy())
        m_pointer.set(target);
}

namespace {

// A move over a control's own area, not one passed up from a child under the
// pointer (a move over Option1 reaches Frame3 too, and must not count there).
bool overOwnArea(const QWidget *control, const QEvent *event)
{
    return !control->childAt(static_cast<const QMouseEvent *>(event)->position().toPoint());
}

} // namespace

std::optional<int> Form1::pointerOver(const QObject *control) const
{
    // The hand over the push buttons, the arrow over the window's background,
    // the frames and the text box (the list tells its own moves).
    const std::pair<const QObject *, int> pointers[] = {
        {PushButton1, MousePointer::Custom},   // PushButton1_MouseMove
        {PushButton4, MousePointer::Custom},   // PushButton4_MouseMove
        {PushButton9, MousePointer::Custom},   // PushButton9_MouseMove
        {PushButton10, MousePointer::Custom},  // PushButton10_MouseMove
        {PushButton2, MousePointer::Custom},   // PushButton2_MouseMove
        {PushButton7, MousePointer::Custom},   // PushButton7_MouseMove
        {this, MousePointer::Default},         // Form_MouseMove
        {Frame3, MousePointer::Default},       // Frame3_MouseMove
        {Frame4, MousePointer::Default},       // Frame4_MouseMove
        {Text1, MousePointer::Default},        // Text1_MouseMove
    };
    for (const auto &[c, pointer] : pointers)
        if (c == control)
            return pointer;
    return std::nullopt;
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    if (overOwnArea(this, event))
        movePointerTo(*pointerOver(this));
    QWidget::mouseMoveEvent(event);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && overOwnArea(static_cast<QWidget *>(watched), event))
        if (const std::optional<int> pointer = pointerOver(watched))
            movePointerTo(*pointer);
    return QWidget::eventFilter(watched, event);
}

void Form1::Form_Escape()
{
    // A running batch or walk stops at its next step; with nothing running
    // the key does nothing.
    m_stop.requestByUser();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Closing ends the program at once, whatever it is doing: a running walk
    // stops at its next step, a running conversion is ended (the converter
    // removes its own temporary file), no further one starts and the
    // converter is removed. Nothing is saved: every setting was stored when
    // it changed.
    m_stop.requestClose();
    if (m_batch->converting())
        m_batch->abandon();
    QWidget::closeEvent(event);
    QCoreApplication::exit(0);
}

} // namespace glyphpress
