#pragma once

#include "SettingKeys.h"

#include <QSettings>
#include <QString>

namespace glyphpress {

// The per-user store: an INI file "Varnholt.ini" in the user's configuration
// folder, every value under the section "Glyphpress Software". Values are
// text; reading a missing key gives the caller's default; every write reaches
// the file at once.
class SettingsStore {
public:
    SettingsStore();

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
