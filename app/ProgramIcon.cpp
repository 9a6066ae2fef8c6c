#include "app/ProgramIcon.h"

// Resources of a static library are registered by name, outside any namespace.
static void registerImages()
{
    Q_INIT_RESOURCE(images);
}

QIcon glyphpress::ProgramIcon()
{
    registerImages();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/glyphpress-%1.png").arg(size), QSize(size, size));
    return icon;
}
