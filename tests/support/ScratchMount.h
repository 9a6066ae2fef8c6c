#pragma once

#include <QString>

// A small tmpfs of its own for one test, mounted over an existing folder and
// unmounted at the end; mounted() is false when it cannot be mounted (not
// root, or no right to mount), and the test then skips.
class ScratchMount {
public:
    enum class Access { ReadWrite, ReadOnly };

    ScratchMount(const QString &where, const char *size, Access access = Access::ReadWrite);
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }

private:
    QString m_where;
    bool m_mounted = false;
};
