/*
 * Splits what a descriptor yields into names, reading up to 64 KiB at a time and carrying a partly
 * read name across reads in current, so a name cut between two reads comes out whole.
 */
#include "renderer/cli/NameList.h"

#include "util/posix/FdIo.h"

namespace rasterline {

bool readNameList(int fd, bool nulSeparated, std::vector<std::string> &names)
{
    const char end = nulSeparated ? '\0' : '\n';
    std::string current;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = glyphpress::readSome(fd, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == end) {
                if (!current.empty())
                    names.push_back(std::move(current));
                current.clear();
            } else {
                current += buffer[i];
            }
        }
    }
    // A last name with no separator after it is kept, whether reading ended at end of input or on
    // a failed read.
    if (!current.empty())
        names.push_back(std::move(current));
    return ok;
}

}  // namespace rasterline
