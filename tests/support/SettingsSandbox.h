#pragma once

#include "util/SettingsStore.h"

#include <QString>

// Points the settings store of this process at a throwaway folder. Call
// setUp() once per process, before any store is opened.
struct SettingsSandbox {
    static void setUp();
    // Points stores opened from now on at another folder (setUp() points
    // them back at the sandbox).
    static void useFolder(const QString &folder);
    // Removes every stored value, as on a first start.
    static void clear();
    // Writes a value as an earlier run would have stored it.
    static void store(glyphpress::SettingKey key, const QString &value);

    // Points stores opened while it lives at folder, then back at the
    // sandbox, whatever way the test ends.
    class InFolder {
    public:
        explicit InFolder(const QString &folder) { useFolder(folder); }
        ~InFolder() { setUp(); }
        InFolder(const InFolder &) = delete;
        InFolder &operator=(const InFolder &) = delete;
    };
};
