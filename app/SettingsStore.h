#pragma once

#include <QSettings>
#include <QString>

namespace glyphpress {

// Every key the program keeps between runs.
enum class SettingKey { OutputFolder, Option1, Option2, Extension, LastFolder, LastFolderDot, Snapshot };

// The per-user store: an INI file "Varnholt.ini" in the user's configuration
// folder, every value under the section "Glyphpress Software". Values are
// text; reading a missing key gives the caller's default; every write reaches
// the file at once.
class SettingsStore {
public:
    SettingsStore();

    static QString keyName(SettingKey key);

    QString read(SettingKey key, const QString &defaultValue) const;
    void write(SettingKey key, const QString &value);

private:
    mutable QSettings m_settings;
};

// "True" or "False", as Booleans are stored.
QString BooleanText(bool value);
// The text-to-Boolean conversion of stored values: "True" and "False" in any
// letter case, or any number (zero is false). Raises type mismatch (13) for
// anything else.
bool ToBoolean(const QString &text);

} // namespace glyphpress
