/*
 * Turns error numbers and errno values into the number and description a report shows. fromNumber
 * describes the fixed numbers by fixed text and system numbers by strerror; errorFromErrno folds
 * common errno values into the fixed numbers and offsets the rest by ErrSystemBase.
 */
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
        // ErrSystemBase + e, for e from 1 to 4095, is described by strerror(e); so 1000 + 28 gives
        // strerror(28).
        if (number > ErrSystemBase && number < ErrSystemBase + 4096)
            return {number, QString::fromLocal8Bit(std::strerror(number - ErrSystemBase))};
        // Any other number keeps its value with an empty description.
        return {number, QString()};
    }
}

AppError errorFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return AppError::fromNumber(ErrFileNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOEXEC:
        return AppError::fromNumber(ErrPermissionDenied);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return AppError::fromNumber(ErrPathNotFound);
    default:
        // An errno of 0 gives 1000, outside the range above, so its description is empty.
        return AppError::fromNumber(ErrSystemBase + err);
    }
}

} // namespace glyphpress
