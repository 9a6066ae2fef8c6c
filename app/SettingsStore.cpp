#include "SettingsStore.h"

#include "AppError.h"

namespace glyphpress {

namespace {
const QString kSection = QStringLiteral("Glyphpress Software");
}

SettingsStore::SettingsStore() : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varnholt"))
{
}

QString SettingsStore::keyName(SettingKey key)
{
    switch (key) {
    case SettingKey::OutputFolder:
        return QStringLiteral("Output Folder");
    case SettingKey::Option1:
        return QStringLiteral("Option1");
    case SettingKey::Option2:
        return QStringLiteral("Option2");
    case SettingKey::Extension:
        return QStringLiteral("Extension");
    case SettingKey::LastFolder:
        return QStringLiteral("LastFolder");
    case SettingKey::LastFolderDot:
        return QStringLiteral("LastFolderDot");
    case SettingKey::Snapshot:
        return QStringLiteral("Snapshot");
    }
    return QString();
}

QString SettingsStore::read(SettingKey key, const QString &defaultValue) const
{
    m_settings.beginGroup(kSection);
    const QVariant v = m_settings.value(keyName(key));
    m_settings.endGroup();
    return v.isValid() ? v.toString() : defaultValue;
}

void SettingsStore::write(SettingKey key, const QString &value)
{
    m_settings.beginGroup(kSection);
    m_settings.setValue(keyName(key), value);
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
    const double number = t.toDouble(&ok);
    if (!ok)
        raise(ErrTypeMismatch);
    return number != 0;
}

} // namespace glyphpress
