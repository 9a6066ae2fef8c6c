#include "AppError.h"

#include <cerrno>
#include <cstring>

namespace glyphpress {

AppError AppError::fromNumber(qint32 number)
{
    switch (number) {
    case ErrInvalidArgument:
        return {number, QStringLiteral("Invalid procedure call or argument")};
    case ErrOverflow:
        return {number, QStringLiteral("Overflow")};
    case ErrTypeMismatch:
        return {number, QStringLiteral("Type mismatch")};
    case ErrFileNotFound:
        return {number, QStringLiteral("File not found")};
    case ErrPermissionDenied:
        return {number, QStringLiteral("Permission denied")};
    case ErrPathNotFound:
        return {number, QStringLiteral("Path not found")};
    default:
        return {number, QString()};
    }
}

AppError AppError::fromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return fromNumber(ErrFileNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
        return fromNumber(ErrPermissionDenied);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return fromNumber(ErrPathNotFound);
    default:
        return {1000 + err, QString::fromLocal8Bit(std::strerror(err))};
    }
}

} // namespace glyphpress
