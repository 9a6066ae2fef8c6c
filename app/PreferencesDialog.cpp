/*
 * Edits the converter's look in a dialog and previews it. setLook fills the controls, look reads
 * them back, and every control's change goes through lookChanged, which refreshes the swatches and
 * enabled states and restarts a 150 ms single-shot delay. When the delay ends, startPreview runs
 * one converter from the preview text file to preview.png in the preview folder, and a 20 ms poll
 * in takePreview shows the picture or the reason for its failure, then emits previewShown. Both
 * files are armed for removal on a signal, and are disarmed in the destructor only after any
 * running converter has been ended. Only accept writes the look to the settings.
 */
#include "app/PreferencesDialog.h"

#include "convert/FailureReason.h"

#include "util/NativePath.h"
#include "util/Prompts.h"
#include "util/SettingsStore.h"
#include "util/posix/RegularFile.h"
#include "util/posix/RemoveOnSignal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <unistd.h>

namespace glyphpress {

namespace {

// Lines every preview shows: letters, figures, punctuation and a few
// characters beyond ASCII.
const QString kSampleText =
    QStringLiteral("The quick brown fox jumps over the lazy dog.\n"
                   "0123456789 ()[]{}<>=+-*/ \u00c4\u00d6\u00dc \u00e4\u00f6\u00fc \u00df \u00e9 \u2014 \u00ab\u00bb\n"
                   "\tindented by a tab\n");
// A sample file adds at most 8 lines to the preview, each cut to 200 characters.
constexpr int kFileLines = 8;
constexpr int kFileColumns = 200;

// The first lines of a regular file, read from its first few kilobytes
// (a file of gigabytes costs no more), as UTF-8.
QString firstLinesOf(const QString &path)
{
    // No sample file means the preview shows only the built-in lines.
    if (path.isEmpty())
        return {};
    struct stat st;
    const UniqueFd fd = openRegularFile(encodePath(path).constData(), st);
    if (!fd)
        return {};
    char buffer[4096];
    // A single read of at most 4096 bytes: a short read just gives fewer lines, and a failed or
    // empty read gives none.
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n <= 0)
        return {};
    QStringList lines = QString::fromUtf8(buffer, n).split(QLatin1Char('\n'));
    // A full buffer most likely ends mid-line, so its last piece is dropped, unless it is the only
    // piece. For example, 4096 bytes without a newline stay one line and are then cut to 200
    // characters.
    if (n == sizeof buffer && lines.size() > 1)
        lines.removeLast();  // cut off part-way
    lines = lines.mid(0, kFileLines);
    for (QString &line : lines) {
        // Carriage returns go, so CRLF files show no stray characters.
        line.remove(QLatin1Char('\r'));
        line.truncate(kFileColumns);
    }
    return lines.join(QLatin1Char('\n'));
}

// A box for a whole-number look option offers its range.
void setRangeOf(QSpinBox *box, const look::WholeOption &option)
{
    box->setRange(static_cast<int>(option.least), static_cast<int>(option.most));
}

}  // namespace

PreferencesDialog::PreferencesDialog(Prompts &prompts, SettingsStore &settings,
                                     std::function<QString()> converterProgram, const QString &sampleFile,
                                     QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_settings(settings), m_converterProgram(std::move(converterProgram))
{
    setWindowTitle(QStringLiteral("Glyphpress Preferences"));
    setObjectName(QStringLiteral("PreferencesDialog"));
    m_previewText = kSampleText;
    // kSampleText ends with a newline, so the added newline leaves one blank line between the
    // sample and the file's lines.
    if (const QString lines = firstLinesOf(sampleFile); !lines.isEmpty())
        m_previewText += QLatin1Char('\n') + lines;
    buildControls();
    // Ended by a signal while open, the program removes the preview, its
    // text and their folder too, as it removes the converters.
    if (m_previewFolder.isValid()) {
        // Kept in a named QByteArray so that its constData stays valid across both arm calls.
        const QByteArray folder = encodePath(m_previewFolder.path());
        // The handles returned are what the destructor passes to disarm.
        m_armedText = RemoveOnSignal::arm(RemoveOnSignal::Armed::PreviewText, encodePath(previewTextFile()).constData(),
                                          folder.constData());
        m_armedPicture = RemoveOnSignal::arm(RemoveOnSignal::Armed::PreviewPicture,
                                             encodePath(previewPng()).constData(), folder.constData());
        // The converter reads the text from a file, as it reads a row's.
        QFile text(previewTextFile());
        if (!text.open(QIODevice::WriteOnly) || text.write(m_previewText.toUtf8()) < 0)
            m_previewFolder.remove();  // no preview, said when one is asked for
    }
    // Each change restarts the single-shot delay, so a run of quick changes, such as holding a
    // spin box arrow, draws only one preview, 150 ms after the last.
    m_previewDelay.setSingleShot(true);
    m_previewDelay.setInterval(150);
    connect(&m_previewDelay, &QTimer::timeout, this, &PreferencesDialog::startPreview);
    m_previewPoll.setInterval(20);
    connect(&m_previewPoll, &QTimer::timeout, this, &PreferencesDialog::takePreview);
    // setLook ends with lookChanged, which starts the first preview of the stored look.
    setLook(readConverterLook(settings).look);
}

PreferencesDialog::~PreferencesDialog()
{
    // A converter still drawing is ended (and waited for) before its files
    // and their folder go.
    m_drawing.reset();
    RemoveOnSignal::disarm(m_armedText);
    RemoveOnSignal::disarm(m_armedPicture);
}

void PreferencesDialog::buildControls()
{
    auto *form = new QFormLayout;

    m_face = new QComboBox(this);
    m_face->setObjectName(QStringLiteral("faceBox"));
    m_face->setAccessibleName(QStringLiteral("Face"));
    // Its empty data is what look() returns as the face for the standard one.
    m_face->addItem(QStringLiteral("Standard face"), QString());
    // Fixed-pitch faces first: the text keeps its columns in them.
    QStringList fixed, others;
    for (const QString &family : QFontDatabase::families())
        (QFontDatabase::isFixedPitch(family) ? fixed : others) << family;
    for (const QString &family : fixed)
        m_face->addItem(family, family);
    // The separator sits at index count(), between the fixed-pitch group and the others.
    m_face->insertSeparator(m_face->count());
    for (const QString &family : others)
        m_face->addItem(family, family);
    form->addRow(QStringLiteral("&Face:"), m_face);

    m_size = new QDoubleSpinBox(this);
    m_size->setObjectName(QStringLiteral("sizeBox"));
    m_size->setAccessibleName(QStringLiteral("Size in points"));
    m_size->setRange(ConverterLook::kLeastSize, ConverterLook::kMostSize);
    m_size->setDecimals(2);
    m_size->setSuffix(QStringLiteral(" pt"));
    form->addRow(QStringLiteral("&Size:"), m_size);

    m_foregroundButton = new QPushButton(this);
    m_foregroundButton->setObjectName(QStringLiteral("foregroundButton"));
    m_foregroundButton->setAccessibleName(QStringLiteral("Text colour"));
    form->addRow(QStringLiteral("&Text colour:"), m_foregroundButton);

    m_backgroundButton = new QPushButton(this);
    m_backgroundButton->setObjectName(QStringLiteral("backgroundButton"));
    m_backgroundButton->setAccessibleName(QStringLiteral("Background colour"));
    m_transparent = new QCheckBox(QStringLiteral("T&ransparent background"), this);
    m_transparent->setObjectName(QStringLiteral("transparentBox"));
    m_transparent->setAccessibleName(QStringLiteral("Transparent background"));
    auto *background = new QHBoxLayout;
    background->addWidget(m_backgroundButton);
    background->addWidget(m_transparent);
    auto *backgroundLabel = new QLabel(QStringLiteral("&Background:"), this);
    backgroundLabel->setBuddy(m_backgroundButton);
    form->addRow(backgroundLabel, background);

    m_margin = new QSpinBox(this);
    m_margin->setObjectName(QStringLiteral("marginBox"));
    m_margin->setAccessibleName(QStringLiteral("Margin in pixels"));
    // The least value is kStandardMargin, which the box shows as "Standard" through its special
    // value text.
    m_margin->setRange(ConverterLook::kStandardMargin, ConverterLook::kMostMargin);
    m_margin->setSpecialValueText(QStringLiteral("Standard"));
    m_margin->setSuffix(QStringLiteral(" px"));
    form->addRow(QStringLiteral("&Margin:"), m_margin);

    m_wrap = new QCheckBox(QStringLiteral("&Wrap lines longer than"), this);
    m_wrap->setObjectName(QStringLiteral("wrapBox"));
    m_wrap->setAccessibleName(QStringLiteral("Wrap long lines"));
    m_columns = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("columnsBox"));
    m_columns->setAccessibleName(QStringLiteral("Columns"));
    setRangeOf(m_columns, look::kColumns);
    // 80 stays shown while wrapping is off, because setLook sets columns only when the look wraps.
    m_columns->setValue(80);
    m_columns->setSuffix(QStringLiteral(" columns"));
    m_wrapMode = new QComboBox(this);
    m_wrapMode->setObjectName(QStringLiteral("wrapModeBox"));
    m_wrapMode->setAccessibleName(QStringLiteral("Where to wrap"));
    // Item order matters: setLook picks index 0 for wrapWords and 1 otherwise, and look() tests
    // the data against "word".
    m_wrapMode->addItem(QStringLiteral("between words"), QStringLiteral("word"));
    m_wrapMode->addItem(QStringLiteral("at any character"), QStringLiteral("char"));
    auto *wrap = new QHBoxLayout;
    wrap->addWidget(m_wrap);
    wrap->addWidget(m_columns);
    wrap->addWidget(m_wrapMode);
    form->addRow(QString(), wrap);

    m_grey = new QCheckBox(QStringLiteral("&Greyscale PNG (when both colours are grey)"), this);
    m_grey->setObjectName(QStringLiteral("greyBox"));
    m_grey->setAccessibleName(QStringLiteral("Greyscale PNG"));
    form->addRow(QString(), m_grey);

    m_pages = new QCheckBox(QStringLiteral("&Pages of at most"), this);
    m_pages->setObjectName(QStringLiteral("pagesBox"));
    m_pages->setAccessibleName(QStringLiteral("Pages of at most N lines"));
    m_pageLines = new QSpinBox(this);
    m_pageLines->setObjectName(QStringLiteral("pageLinesBox"));
    m_pageLines->setAccessibleName(QStringLiteral("Lines a page"));
    setRangeOf(m_pageLines, look::kPageLines);
    // 100 stays shown while pages are off, because setLook sets it only when the look has pages.
    m_pageLines->setValue(100);
    m_pageLines->setSuffix(QStringLiteral(" lines"));
    auto *pages = new QHBoxLayout;
    pages->addWidget(m_pages);
    pages->addWidget(m_pageLines);
    pages->addStretch(1);
    form->addRow(QString(), pages);

    m_lineNumbers = new QCheckBox(QStringLiteral("Line &numbers"), this);
    m_lineNumbers->setObjectName(QStringLiteral("lineNumbersBox"));
    m_lineNumbers->setAccessibleName(QStringLiteral("Line numbers"));
    form->addRow(QString(), m_lineNumbers);

    m_tabWidth = new QSpinBox(this);
    m_tabWidth->setObjectName(QStringLiteral("tabWidthBox"));
    m_tabWidth->setAccessibleName(QStringLiteral("Tab width in columns"));
    setRangeOf(m_tabWidth, look::kTabWidth);
    m_tabWidth->setSuffix(QStringLiteral(" columns"));
    form->addRow(QStringLiteral("T&ab width:"), m_tabWidth);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("previewLabel"));
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_preview->setWordWrap(true);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("previewArea"));
    scroll->setAccessibleName(QStringLiteral("Preview of a PNG"));
    scroll->setWidget(m_preview);
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(460, 200);

    auto *standard = new QPushButton(QStringLiteral("Standard &Look"), this);
    standard->setObjectName(QStringLiteral("standardButton"));
    standard->setAccessibleName(QStringLiteral("Standard look"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(standard, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the controls are reset: nothing is saved until OK runs accept.
    connect(standard, &QPushButton::clicked, this, [this] { setLook(ConverterLook()); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Preview:"), this));
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);

    // Each control's change goes through lookChanged, which setLook silences while it fills them.
    connect(m_face, &QComboBox::currentIndexChanged, this, &PreferencesDialog::lookChanged);
    connect(m_size, &QDoubleSpinBox::valueChanged, this, &PreferencesDialog::lookChanged);
    connect(m_transparent, &QCheckBox::toggled, this, &PreferencesDialog::lookChanged);
    connect(m_margin, &QSpinBox::valueChanged, this, &PreferencesDialog::lookChanged);
    connect(m_wrap, &QCheckBox::toggled, this, &PreferencesDialog::lookChanged);
    connect(m_columns, &QSpinBox::valueChanged, this, &PreferencesDialog::lookChanged);
    connect(m_wrapMode, &QComboBox::currentIndexChanged, this, &PreferencesDialog::lookChanged);
    connect(m_grey, &QCheckBox::toggled, this, &PreferencesDialog::lookChanged);
    connect(m_pages, &QCheckBox::toggled, this, &PreferencesDialog::lookChanged);
    connect(m_pageLines, &QSpinBox::valueChanged, this, &PreferencesDialog::lookChanged);
    connect(m_lineNumbers, &QCheckBox::toggled, this, &PreferencesDialog::lookChanged);
    connect(m_tabWidth, &QSpinBox::valueChanged, this, &PreferencesDialog::lookChanged);
    // The colour buttons edit m_foreground or m_background through chooseColour, since no control
    // holds a colour.
    connect(m_foregroundButton, &QPushButton::clicked, this,
            [this] { chooseColour(m_foreground, QStringLiteral("Text Colour")); });
    connect(m_backgroundButton, &QPushButton::clicked, this,
            [this] { chooseColour(m_background, QStringLiteral("Background Colour")); });
}

ConverterLook PreferencesDialog::look() const
{
    ConverterLook look;
    // The standard face's data is empty, so it yields an empty face.
    look.face = m_face->currentData().toString();
    look.size = m_size->value();
    look.foreground = m_foreground;
    // The transparent box wins over m_background, which is kept so that unticking the box brings
    // back the last colour.
    look.background = m_transparent->isChecked() ? QStringLiteral("transparent") : m_background;
    look.margin = m_margin->value();
    // A value of 0 stands for no wrapping here, and for no pages in pageLines.
    look.columns = m_wrap->isChecked() ? m_columns->value() : 0;
    look.wrapWords = m_wrapMode->currentData().toString() == QLatin1String("word");
    // A ticked box is dropped when the colours do not allow greyscale.
    look.grey = m_grey->isChecked() && look.greyPossible();
    look.pageLines = m_pages->isChecked() ? m_pageLines->value() : 0;
    look.lineNumbers = m_lineNumbers->isChecked();
    look.tabWidth = m_tabWidth->value();
    return look;
}

void PreferencesDialog::setLook(const ConverterLook &look)
{
    // Each setter below fires a change signal. The flag makes lookChanged return at once, and the
    // single call at the end updates everything once.
    m_settingLook = true;
    const int face = m_face->findData(look.face);
    if (face >= 0) {
        m_face->setCurrentIndex(face);
    } else {
        // A family the settings name that is not installed stays chosen.
        m_face->addItem(look.face, look.face);
        m_face->setCurrentIndex(m_face->count() - 1);
    }
    m_size->setValue(look.size);
    m_foreground = look.foreground;
    // A transparent look leaves white behind the box, so unticking it shows white.
    m_background = look.transparent() ? QStringLiteral("#ffffff") : look.background;
    m_transparent->setChecked(look.transparent());
    m_margin->setValue(look.margin);
    m_wrap->setChecked(look.columns > 0);
    if (look.columns > 0)
        m_columns->setValue(look.columns);
    m_wrapMode->setCurrentIndex(look.wrapWords ? 0 : 1);
    m_grey->setChecked(look.grey);
    m_pages->setChecked(look.pageLines > 0);
    if (look.pageLines > 0)
        m_pageLines->setValue(look.pageLines);
    m_lineNumbers->setChecked(look.lineNumbers);
    m_tabWidth->setValue(look.tabWidth);
    m_settingLook = false;
    lookChanged();
}

void PreferencesDialog::chooseColour(QString &colour, const QString &title)
{
    // An empty answer leaves the colour and the preview unchanged.
    const QString chosen = m_prompts.chooseColour(this, title, colour);
    if (chosen.isEmpty())
        return;
    // Lower-cased, so the same colour always gives the same stored text.
    colour = chosen.toLower();
    lookChanged();
}

namespace {

// "#ff0000 (red)" for a colour that has a common name; the code alone else.
QString colourInWords(const QString &colour)
{
    const QColor wanted(colour);
    // The first name whose colour equals the code wins. For example, "#00ff00" gives "#00ff00
    // (lime)", while "#008000" gives "(green)".
    static const QStringList names{"black", "white", "grey", "silver", "red",  "maroon",  "yellow", "olive", "lime",
                                   "green", "aqua",  "teal", "blue",   "navy", "fuchsia", "purple", "orange"};
    for (const QString &name : names)
        if (QColor(name) == wanted)
            return QStringLiteral("%1 (%2)").arg(colour, name);
    return colour;
}

}  // namespace

void PreferencesDialog::showSwatches()
{
    // Each button shows a 28 by 14 swatch of its colour and the colour's code as its text.
    auto swatch = [](QPushButton *button, const QString &colour) {
        QPixmap pixmap(28, 14);
        pixmap.fill(QColor(colour));
        button->setIcon(QIcon(pixmap));
        button->setText(colour);
        // The accessible name ("Text colour") hides the button's text: the
        // colour itself is said as its description.
        button->setAccessibleDescription(colourInWords(colour));
    };
    swatch(m_foregroundButton, m_foreground);
    swatch(m_backgroundButton, m_background);
}

void PreferencesDialog::lookChanged()
{
    if (m_settingLook)
        return;
    showSwatches();
    // The background colour is disabled while the look is transparent, the wrap settings while
    // wrapping is off, and the page length while pages are off.
    m_backgroundButton->setEnabled(!m_transparent->isChecked());
    m_columns->setEnabled(m_wrap->isChecked());
    m_wrapMode->setEnabled(m_wrap->isChecked());
    m_pageLines->setEnabled(m_pages->isChecked());
    ConverterLook candidate = look();
    // Asked with grey cleared, so that whether the greyscale box can be ticked depends on the
    // other settings only, per its label both colours being grey.
    candidate.grey = false;
    m_grey->setEnabled(candidate.greyPossible());
    m_previewDelay.start();
}

void PreferencesDialog::startPreview()
{
    // The preview drawing now is of an older look: it ends.
    m_drawing.reset();
    m_previewPoll.stop();
    // Asked again for each preview; an empty program means there is no preview.
    const QString program = m_converterProgram ? m_converterProgram() : QString();
    if (program.isEmpty() || !m_previewFolder.isValid()) {
        m_preview->setText(QStringLiteral("No preview: the converter could not be written out."));
        emit previewShown();
        return;
    }
    // Removed first, so a picture of an earlier look is never taken as this run's result.
    QFile::remove(previewPng());
    // As a batch's converters: it ends when this program does, however it
    // ends (RASTERLINE_PARENT_PID), and a signal that ends this program ends
    // it first.
    // The preview is one picture, whatever the pages.
    ConverterLook previewed = look();
    previewed.pageLines = 0;
    // A pool of one converter; the single run takes slot 0.
    m_drawing = std::make_unique<ConverterPool>(RunRequest{program, converterOptions(previewed)}, 1);
    const RunResult started = m_drawing->start(0, previewTextFile(), previewPng());
    if (!started.started) {
        m_drawing.reset();
        m_preview->setText(QStringLiteral("No preview: the converter could not be started."));
        emit previewShown();
        return;
    }
    m_previewPoll.start();
}

void PreferencesDialog::takePreview()
{
    // A tick that arrives after the pool was reset finds nothing to take.
    if (!m_drawing)
        return;
    const QList<ProgramGroup::Ended> ended = m_drawing->takeEnded();
    // Nothing has ended yet: the poll keeps running.
    if (ended.isEmpty())
        return;
    m_previewPoll.stop();
    m_drawing.reset();  // its input ends, and so does it
    const RunResult &run = ended.first().result;
    // The picture is null when the file is missing or unreadable.
    const QPixmap picture(previewPng());
    // Both are needed: a run can report success without having written a readable PNG.
    if (run.succeeded() && !picture.isNull())
        m_preview->setPixmap(picture);
    else
        m_preview->setText(QStringLiteral("No preview: ") + failureReason(run));
    // Emitted after a failure too, just as in startPreview's early returns.
    emit previewShown();
}

QString PreferencesDialog::previewTextFile() const
{
    return m_previewFolder.filePath(QStringLiteral("preview.txt"));
}

QString PreferencesDialog::previewPng() const
{
    return m_previewFolder.filePath(QStringLiteral("preview.png"));
}

void PreferencesDialog::accept()
{
    // The look is written only here, from the controls as they stand at OK.
    writeConverterLook(m_settings, look());
    QDialog::accept();
}

}  // namespace glyphpress
