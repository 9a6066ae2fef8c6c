#include "util/AppError.h"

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
    case ErrInvalidPicture:
        return {number, QStringLiteral("Invalid picture")};
    default:
        if (number > ErrSystemBase && number < ErrSystemBase + 4096)
            return {number, QString::fromLocal8Bit(std::strerror(number - ErrSystemBase))};
        return {number, QString()};
    }
}

qint32 errorNumberFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return ErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOEXEC:
        return ErrPermissionDenied;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ErrPathNotFound;
    default:
        return ErrSystemBase + err;
    }
}

} // namespace glyphpress
