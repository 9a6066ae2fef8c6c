#include "Form1.h"

#include "ErrorTrap.h"
#include "FileHelpers.h"
#include "IntakeCommands.h"
#include "ProgressBar.h"
#include "Prompts.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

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

constexpr int kDeleteKey = 46;

} // namespace

Form1::Form1(Prompts &prompts, SettingsStore &settings, QWidget *parent)
    : QWidget(parent), m_prompts(prompts), m_settings(settings), m_batch(*this)
{
    createControls();
    m_reorder = std::make_unique<ListReorder>(ListView1, [] { return QCursor::pos().y(); });
}

Form1::~Form1()
{
    if (m_overrideCursor)
        QApplication::restoreOverrideCursor();
}

void Form1::createControls()
{
    setFixedSize(twips(8040), twips(6720));
    setFont(arialBold(9));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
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
    ListView1->viewport()->setMouseTracking(true);
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->setDragEnabled(false);  // pressing and moving a row reorders, it starts no drag
    ListView1->viewport()->installEventFilter(this);
    ListView1->installEventFilter(this);
    connect(ListView1, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) { ListView1_ItemClick(item); });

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
    place(Frame4, 480, 510, 6840, 810);
    Text1 = new QLineEdit(Frame4);
    Text1->setObjectName(QStringLiteral("Text1"));
    place(Text1, 240, 300, 5670, 345);
    PushButton7 = new QPushButton(QStringLiteral("..."), Frame4);
    PushButton7->setObjectName(QStringLiteral("PushButton7"));
    PushButton7->setFont(arialBold(11.25));
    place(PushButton7, 6000, 300, 600, 345);
    Option2 = new QRadioButton(QStringLiteral("Save results in folder of original file"), Frame3);
    Option2->setObjectName(QStringLiteral("Option2"));
    place(Option2, 240, 1410, 3615, 255);
    Option1->setChecked(true);

    PushButton2 = button("PushButton2", QStringLiteral("Start Converting To PNG"), 120, 5640, 7800, 405);
    ProgressBar1 = new ProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    place(ProgressBar1, 120, 6180, 7800, 405);

    // Keyboard order: the list, the bar, then the buttons as designed.
    setTabOrder(ListView1, ProgressBar1);
    setTabOrder(ProgressBar1, PushButton1);
    setTabOrder(PushButton1, PushButton4);
    setTabOrder(PushButton4, PushButton2);
    setTabOrder(PushButton2, PushButton9);
    setTabOrder(PushButton9, PushButton10);
    setTabOrder(PushButton10, Option1);

    connect(PushButton9, &QPushButton::clicked, this, &Form1::PushButton9_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option1_Click();
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option2_Click();
    });
    connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
}

void Form1::Form_Load()
{
    ErrorTrap trap(m_prompts, Form1Location("Form_Load"));
    // Steps 100 to 128 (skin, hand pointer, home page, sample record) come
    // before these.
    trap.step(130, [&] {
        setWindowTitle(QLatin1String(kProductName));
        Prompts::setApplicationTitle(ApplicationTitleFor(QLatin1String(kProductName)));
    });
    trap.step(132, [&] { ListView1->setHeaderLabels({QStringLiteral("TXT File(s)")}); });
    trap.step(134, [&] { ListView1->setColumnWidth(0, twips(7000)); });
    trap.step(136, [&] { Text1->setText(m_settings.read(SettingKey::OutputFolder, GetDesktopFolder())); });
    trap.step(138, [&] { setOptionChosen(Option1, ToBoolean(m_settings.read(SettingKey::Option1, QStringLiteral("1")))); });
    trap.step(140, [&] { setOptionChosen(Option2, ToBoolean(m_settings.read(SettingKey::Option2, QStringLiteral("0")))); });
    if (trap.test(142, [&] { return Option1->isChecked(); }))
        trap.step(144, [&] { Frame4->setEnabled(true); });
    else
        trap.step(146, [&] { Frame4->setEnabled(false); });
}

void Form1::setOptionChosen(QRadioButton *option, bool chosen)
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

void Form1::setMousePointer(int pointer)
{
    if (pointer == m_mousePointer)
        return;
    if (m_overrideCursor) {
        QApplication::restoreOverrideCursor();
        m_overrideCursor = false;
    }
    m_mousePointer = pointer;
    if (pointer == PointerBusy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_overrideCursor = true;
    } else if (pointer == PointerCustom && m_hasCustomPointer) {
        QApplication::setOverrideCursor(m_customPointer);
        m_overrideCursor = true;
    }
}

void Form1::AddRow(const QString &path)
{
    AppendRow(ListView1, path);
}

void Form1::removeSelectedRow()
{
    if (m_mousePointer == PointerBusy)
        return;
    if (RowCount(ListView1) == 0)
        return;
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return;  // rows but none selected: nothing to remove
    delete selected.first();
}

void Form1::ListView1_KeyDown(int keyCode)
{
    if (keyCode == kDeleteKey)
        removeSelectedRow();
}

void Form1::ListView1_DblClick()
{
    removeSelectedRow();
}

void Form1::PushButton9_Click()
{
    ErrorTrap trap(m_prompts, Form1Location("PushButton9_Click"));
    trap.step(100, [&] {
        if (m_mousePointer == PointerBusy)
            return;
        ListView1->clear();
    });
}

void Form1::ListView1_MouseDown()
{
    m_reorder->mouseDown();
}

void Form1::ListView1_ItemClick(QTreeWidgetItem *item)
{
    // The drag pointer is read from disk at every row click; without the file
    // the reorder works all the same.
    const QString icon = QCoreApplication::applicationDirPath() + QStringLiteral("/drag.ico");
    if (QFile::exists(icon)) {
        const QPixmap pixmap(icon);
        if (!pixmap.isNull())
            ListView1->viewport()->setCursor(QCursor(pixmap));
    }
    m_reorder->itemClick(item);
}

void Form1::ListView1_MouseMove(QPoint position)
{
    if (m_mousePointer != PointerBusy)
        setMousePointer(PointerDefault);
    m_reorder->mouseMove(position);
}

void Form1::ListView1_MouseUp()
{
    m_reorder->mouseUp();
    ListView1->viewport()->setCursor(Qt::ArrowCursor);
}

void Form1::storeOptionState()
{
    m_settings.write(SettingKey::Option1, BooleanText(Option1->isChecked()));
    m_settings.write(SettingKey::Option2, BooleanText(Option2->isChecked()));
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
    m_batch.PushButton2_Click();
}

int Form1::rowCount() const
{
    return RowCount(ListView1);
}

QString Form1::rowText(int position) const
{
    return RowText(ListView1, position);
}

bool Form1::option1Chosen() const
{
    return Option1->isChecked();
}

bool Form1::option2Chosen() const
{
    return Option2->isChecked();
}

QString Form1::outputFolderText() const
{
    return Text1->text();
}

ProgressSink &Form1::progressBar()
{
    return *ProgressBar1;
}

void Form1::setBusyPointer(bool busy)
{
    setMousePointer(busy ? PointerBusy : PointerDefault);
}

void Form1::PushButton1_Click()
{
    AddFilesViaOpenDialog(*this);
}

void Form1::PushButton4_Click()
{
    AddAllFilesOfExtension(*this);
}

void Form1::PushButton7_Click()
{
    PickOutputFolder(*this);
}

bool Form1::ListView1_OLEDragOver(const QMimeData *data)
{
    return OffersFileList(data);
}

void Form1::ListView1_OLEDragDrop(const QMimeData *data)
{
    AddDroppedPaths(*this, DroppedPaths(data));
}

QString Form1::readSetting(SettingKey key, const QString &defaultValue)
{
    return m_settings.read(key, defaultValue);
}

void Form1::writeSetting(SettingKey key, const QString &value)
{
    m_settings.write(key, value);
}

void Form1::appendRows(const QStringList &paths)
{
    AppendRows(ListView1, paths);
}

void Form1::setOutputFolderText(const QString &text)
{
    Text1->setText(text);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Closing ends the program at once, also in the middle of a batch: no
    // further conversion starts and the converter is removed; a conversion
    // already running finishes its one file by itself.
    if (m_batch.converting()) {
        m_batch.abandon();
        QCoreApplication::exit(0);
    }
    QWidget::closeEvent(event);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            ListView1_MouseDown();
            // A press on no row keeps the selected row: Delete and a
            // double-click still act on it.
            if (!ListView1->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint()))
                return true;
            break;
        case QEvent::MouseButtonDblClick:
            ListView1_MouseDown();
            ListView1_DblClick();
            return true;
        case QEvent::MouseMove:
            ListView1_MouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (m_reorder->dragActive())
                return true;  // the reorder, not the view's own drag-selection, follows the pointer
            break;
        case QEvent::MouseButtonRelease:
            ListView1_MouseUp();
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            if (ListView1_OLEDragOver(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();  // shows that nothing can be dropped here
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (ListView1_OLEDragOver(drop->mimeData())) {
                drop->acceptProposedAction();
                ListView1_OLEDragDrop(drop->mimeData());
            }
            return true;
        }
        default:
            break;
        }
    } else if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete) {
            ListView1_KeyDown(kDeleteKey);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace glyphpress
