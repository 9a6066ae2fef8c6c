#pragma once

#include <QSet>
#include <QSettings>
#include <QString>

#include <functional>

namespace glyphpress {

// Every value the program keeps between runs.
enum class SettingKey {
    OutputFolder,   // the output folder, as typed into the window's field (Text1)
    Option1,        // whether "Save results to this folder:" is chosen
    Option2,        // whether "Save results in folder of original file" is chosen
    Extension,      // the extension last asked for by "Add All TXT File(s) In Folder"
    LastFolder,     // the folder last chosen for "Add All TXT File(s) In Folder"
    LastFolderDot,  // the folder last chosen with "..." (the output folder's picker)
    Snapshot,       // the scrambled record of the example files found at the first start
    Converters,     // how many converters a batch runs at once; empty or 0: one per processor
    // The look of the PNGs, in the converter's own option syntax; empty: the
    // standard look (ConverterLook).
    Face,         // a family ("DejaVu Sans Mono")
    Size,         // points ("12")
    Foreground,   // "#rrggbb"
    Background,   // "#rrggbb" or "transparent"
    Margin,       // pixels on every side ("4")
    Columns,      // lines longer than this many cells are wrapped ("80"); 0: none
    Wrap,         // "word" or "char"
    Grey,         // "True": an 8-bit greyscale PNG
    PageLines,    // pictures of at most this many lines ("100"); empty or 0: one picture
    LineNumbers,  // "True": each line numbered
    TabWidth,     // cells between tab stops ("4"); empty: 8
    Count         // not a key: how many there are
};

// One row of the settings table: the key's name in the store and the value a
// read gives while nothing is stored. A default may need work to find (the
// desktop folder), so it is a function; it may raise, and the reading
// command reports that.
struct SettingDefinition {
    SettingKey key;
    const char *name;
    QString (*defaultValue)();
};

// The table's row of a key.
const SettingDefinition &definitionOf(SettingKey key);

// The per-user store: an INI file "Varnholt.ini" in the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config), every value under the section
// "Glyphpress Software". Values are text; every write reaches the file at
// once, written whole beside it and renamed over it. Only a regular file is
// read or replaced, checked at every write: anything else in its place (a
// FIFO that would make the read wait for ever, a device, a link to either)
// is left alone, and the store keeps its values in memory. A link to a
// regular file stays; the file it leads to is replaced.
class SettingsStore {
public:
    SettingsStore();

    // The stored text, or the key's default when nothing is stored.
    QString read(SettingKey key) const;
    // The stored value as a Boolean (toBoolean); raises type mismatch (13)
    // for text that is no Boolean.
    bool readBoolean(SettingKey key) const;
    bool contains(SettingKey key) const;
    // Stores the value and writes the file. A value that cannot reach the
    // file (a read-only folder, a full disk) still reads back in this run.
    void write(SettingKey key, const QString &value);

    // Told once per store, at the first write that does not reach the file,
    // with the file's path and why; later failures say nothing more.
    using WriteFailureHandler = std::function<void(const QString &file, const QString &reason)>;
    void onFirstWriteFailure(WriteFailureHandler handler) { m_writeFailure = std::move(handler); }
    QString fileName() const { return m_fileName; }

private:
    // Writes every value to the file; empty, or why it could not.
    QString save();
    // Takes in the values the file holds, when it changed since this store
    // last read or wrote it; this store's own writes stay.
    void mergeStoredValues();
    QByteArray fileState() const;

    QString m_fileName;
    QSettings m_settings;     // the values, in memory only
    QSet<QString> m_written;  // the keys this store has written
    QByteArray m_knownState;  // fileState() when this store last read or wrote the file
    WriteFailureHandler m_writeFailure;
    bool m_writeFailed = false;
};

// Why a folder cannot be made: the failure of its first part that cannot;
// empty when it exists or can be made.
QString folderFailureOf(const QString &folder);

// Why a file cannot be written where it is, in the system's words: the
// folder cannot be made or entered, a new file cannot be made in it or
// filled (read-only, full), or the file itself refuses writing.
QString writeFailureReason(const QString &file);

// "True" or "False", as Booleans are stored.
QString booleanText(bool value);
// The text-to-Boolean conversion of stored values: "True" and "False" in any
// letter case, or any number (zero is false). Raises type mismatch (13) for
// anything else.
bool toBoolean(const QString &text);

} // namespace glyphpress
