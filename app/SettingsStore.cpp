/*
 * Stores per-user settings as text under one INI group, and converts stored text to Booleans. read
 * and write each open the group, touch one key and close it again, and write syncs at once.
 * ToBoolean raises ErrTypeMismatch for text that is neither True, False nor a number.
 */
#include "SettingsStore.h"

#include "AppError.h"

namespace glyphpress {

namespace {
const QString kSection = QStringLiteral("Glyphpress Software");
}

SettingsStore::SettingsStore() : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varnholt"))
{
}

QString SettingsStore::read(SettingKey key, const QString &defaultValue) const
{
    m_settings.beginGroup(kSection);
    const QVariant v = m_settings.value(SettingKeyName(key));
    m_settings.endGroup();
    // A missing key gives an invalid QVariant, so the caller's default.
    return v.isValid() ? v.toString() : defaultValue;
}

void SettingsStore::write(SettingKey key, const QString &value)
{
    m_settings.beginGroup(kSection);
    m_settings.setValue(SettingKeyName(key), value);
    m_settings.endGroup();
    m_settings.sync();
}

QString BooleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool ToBoolean(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // For example, " 0.0 " gives false and "-2" gives true.
    const double number = t.toDouble(&ok);
    if (!ok)
        raise(ErrTypeMismatch);
    return number != 0;
}

} // namespace glyphpress
