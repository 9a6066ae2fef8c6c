#include "util/SettingsStore.h"

#include "util/AppError.h"
#include "util/FileHelpers.h"

namespace glyphpress {

namespace {

const QString kApplication = QStringLiteral("Varnholt");
const QString kSection = QStringLiteral("Glyphpress Software");

QString empty()
{
    return QString();
}

const SettingDefinition kSettings[] = {
    {SettingKey::OutputFolder, "Output Folder", &GetDesktopFolder},
    {SettingKey::Option1, "Option1", [] { return QStringLiteral("1"); }},
    {SettingKey::Option2, "Option2", [] { return QStringLiteral("0"); }},
    {SettingKey::Extension, "Extension", [] { return QStringLiteral("txt"); }},
    {SettingKey::LastFolder, "LastFolder", &empty},
    {SettingKey::LastFolderDot, "LastFolderDot", &empty},
    {SettingKey::Snapshot, "Snapshot", &empty},
};

QString storedName(SettingKey key)
{
    return kSection + QLatin1Char('/') + QLatin1String(DefinitionOf(key).name);
}

} // namespace

const SettingDefinition &DefinitionOf(SettingKey key)
{
    for (const SettingDefinition &d : kSettings)
        if (d.key == key)
            return d;
    Q_UNREACHABLE();
}

SettingsStore::SettingsStore() : m_settings(QSettings::IniFormat, QSettings::UserScope, kApplication) {}

QString SettingsStore::read(SettingKey key) const
{
    const QVariant v = m_settings.value(storedName(key));
    return v.isValid() ? v.toString() : DefinitionOf(key).defaultValue();
}

bool SettingsStore::readBoolean(SettingKey key) const
{
    return ToBoolean(read(key));
}

bool SettingsStore::contains(SettingKey key) const
{
    return m_settings.contains(storedName(key));
}

void SettingsStore::write(SettingKey key, const QString &value)
{
    m_settings.setValue(storedName(key), value);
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
    const double number = t.toDouble(&ok);
    if (!ok)
        raise(ErrTypeMismatch);
    return number != 0;
}

} // namespace glyphpress
