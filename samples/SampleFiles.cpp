/*
 * Records and restores the list of installed sample files through the settings store.
 * RecordSampleFiles lists the sample folder, joins the full paths with "|" and stores them
 * scrambled by ShiftEncode. LoadSampleFiles reads that setting back, unscrambles it with
 * ShiftDecode under the same key, splits it with splitSampleRecord, and appends a row for each
 * path that is still a regular file and not yet listed. The shift pair inverts exactly while every
 * code and key byte lies in 1 to 255.
 */
#include "samples/SampleFiles.h"

#include "intake/FolderScan.h"
#include "util/AppError.h"
#include "util/CommandContext.h"
#include "util/FileHelpers.h"
#include "util/NativePath.h"
#include "util/Prompts.h"
#include "util/SettingsStore.h"

#include <QStringList>

namespace glyphpress {

namespace {

// Each byte becomes one character, so this limit means the same thing on both sides: ShiftEncode
// checks bytes, ShiftDecode checks characters.
constexpr qsizetype kMaxShiftLength = 32767;
const QChar kSeparator = QLatin1Char('|');

// An empty key raises, which also keeps the i % k.size() below from dividing by zero.
QByteArray keyCodes(const QString &key)
{
    QByteArray codes = key.toUtf8();
    if (codes.isEmpty())
        raise(ErrInvalidArgument);
    return codes;
}

} // namespace

QString sampleFolder(const QString &programFolder)
{
    return programFolder + QStringLiteral("/Samples");
}

QString ShiftEncode(const QString &text, const QString &key)
{
    const QByteArray plain = encodePath(text);
    if (plain.size() > kMaxShiftLength)
        raise(ErrOverflow);
    const QByteArray k = keyCodes(key);
    QString out;
    out.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        yield();
        // The sum wraps into 1 to 255, never 0. For example, byte 200 plus key 100 gives 300,
        // which is stored as 45.
        int s = static_cast<unsigned char>(plain[i]) + static_cast<unsigned char>(k[i % k.size()]);
        if (s > 255)
            s -= 255;
        out += QChar(char16_t(s));
    }
    return out;
}

QString ShiftDecode(const QString &text, const QString &key)
{
    if (text.size() > kMaxShiftLength)
        raise(ErrOverflow);
    const QByteArray k = keyCodes(key);
    QByteArray plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        yield();
        const int a = text.at(i).unicode();
        if (a > 255)
            raise(ErrInvalidArgument);  // never written by ShiftEncode
        // This undoes the encoding's wrap. For example, 45 minus key 100 gives -55, which is below
        // 1, so it becomes 200.
        int d = a - static_cast<unsigned char>(k[i % k.size()]);
        if (d < 1)
            d += 255;
        plain += char(d);
    }
    return decodePath(plain);
}

void RecordSampleFiles(SettingsStore &settings, FolderScan &scan, const QString &programFolder)
{
    const QString folder = sampleFolder(programFolder);
    QStringList paths;
    for (const QString &name : scan.GetFiles(folder, QStringLiteral("*.*")))
        paths << folder + QLatin1Char('/') + name;
    settings.write(SettingKey::Snapshot, ShiftEncode(paths.join(kSeparator), QLatin1String(kSampleKey)));
}

QStringList splitSampleRecord(const QString &plain)
{
    // Every recorded path is absolute: a piece that does not start with "/"
    // is the rest of a path whose folder holds "|".
    QStringList paths;
    // The first piece is always kept. For example, "/a|b/x|/c" splits into "/a", "b/x" and "/c",
    // which rejoin as "/a|b/x" and "/c".
    for (const QString &piece : plain.split(kSeparator)) {
        if (paths.isEmpty() || piece.startsWith(QLatin1Char('/')))
            paths << piece;
        else
            paths.last() += kSeparator + piece;
    }
    return paths;
}

bool listHasItem(const FileRows &files, const QString &path)
{
    // Rows are numbered from 1, so rowCount is included.
    for (int i = 1; i <= files.rowCount(); ++i)
        if (files.rowText(i) == path)
            return true;
    return false;
}

void LoadSampleFiles(CommandContext &context, const QString &programFolder)
{
    const QString stored = context.settings.read(SettingKey::Snapshot);
    // An empty setting is not decoded; the prompt below is still shown.
    const QString plain = stored.isEmpty() ? QString() : ShiftDecode(stored, QLatin1String(kSampleKey));
    if (!plain.isEmpty()) {
        // Like every other intake, only regular files become rows: a record
        // that now names a device, a FIFO or a folder adds nothing.
        for (const QString &path : splitSampleRecord(plain))
            if (isRegularFile(path) && !listHasItem(context.files, path))
                context.files.appendRow(path);
    }
    const Prompts::Answer answer = context.prompts.messageBox(
        QStringLiteral("Would you like this software to open the folder where these sample files are stored (so that "
                       "you can view them before working with them)?"),
        QString(), Prompts::Buttons::YesNo, Prompts::Icon::None, Prompts::Answer::Yes);
    if (answer == Prompts::Answer::Yes)
        context.prompts.openFolder(sampleFolder(programFolder) + QLatin1Char('/'));
}

} // namespace glyphpress
