/*
 * Lists the setting keys the program keeps between runs and maps each one to its name in the
 * settings store.
 */
#pragma once

#include <QString>

namespace glyphpress {

// Every key the program keeps between runs, with its name in the store.
enum class SettingKey { OutputFolder, Option1, Option2, Extension, LastFolder, LastFolderDot, Snapshot };

// The switch covers every enumerator, so the final empty return is reached only by a value outside
// the enum, such as one cast from an integer.
inline QString SettingKeyName(SettingKey key)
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

} // namespace glyphpress
