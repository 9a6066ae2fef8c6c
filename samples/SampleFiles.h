#pragma once

#include <QString>
#include <QStringList>

namespace glyphpress {

struct CommandContext;
class FileRows;
class FolderScan;
class SettingsStore;

// The example files installed in "Samples" inside the program folder. The
// first start records which files the folder holds ("Snapshot", scrambled);
// "Load Sample/Example Files" lists the recorded ones that still exist.

// The key the sample list is scrambled with.
inline constexpr const char *kSampleKey = "tamarind";

// The sample folder of a program folder.
QString sampleFolder(const QString &programFolder);

// Lists the sample folder (its regular files only, no sub-folders) and
// stores the full paths joined by "|", scrambled, as "Snapshot". An empty or
// missing folder stores the empty text.
void RecordSampleFiles(SettingsStore &settings, FolderScan &scan, const QString &programFolder);

// The paths of a decoded record: joined by "|", each absolute, so a "|"
// inside a program folder's path ("/opt/a|b/Samples/x.txt") survives; only a
// folder whose name holds "|/" cannot be told apart.
QStringList splitSampleRecord(const QString &plain);

// Appends every recorded sample that is a regular file and is not listed
// yet (exact text, letter case counts), then asks whether to open the sample folder and
// opens it on Yes.
void LoadSampleFiles(CommandContext &context, const QString &programFolder);

// Whether any row's text equals path exactly.
bool listHasItem(const FileRows &files, const QString &path);

// The keyed shift of the sample list. The codes are the bytes of the text's
// UTF-8 form (1 to 255); each shifted code is stored as the character with
// that code (Latin-1), so ASCII text keeps its length and any path round-
// trips. Texts of more than 32,767 codes raise overflow (6). Both yield to
// the window's events once per code.
QString ShiftEncode(const QString &text, const QString &key);
QString ShiftDecode(const QString &text, const QString &key);

} // namespace glyphpress
