/*
 * Mounts a tmpfs of the given size over a folder and detaches it on destruction, only if the mount
 * succeeded.
 */
#include "tests/support/ScratchMount.h"

#include <sys/mount.h>

ScratchMount::ScratchMount(const QString &where, const char *size, Access access) : m_where(where)
{
    const QByteArray options = QByteArray("size=") + size + ",mode=0755";
    const unsigned long flags = access == Access::ReadOnly ? MS_RDONLY : 0;
    m_mounted = ::mount("tmpfs", where.toLocal8Bit().constData(), "tmpfs", flags, options.constData()) == 0;
}

ScratchMount::~ScratchMount()
{
    // MNT_DETACH unmounts even while files in it are still open.
    if (m_mounted)
        ::umount2(m_where.toLocal8Bit().constData(), MNT_DETACH);
}
