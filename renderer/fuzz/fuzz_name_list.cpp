// libFuzzer target: the name lists of --files-from. The first byte chooses
// lines or NUL-ended names; the rest is the list, read from a file. The
// names read are the list's non-empty pieces between separators, in order.
#include "renderer/cli/NameList.h"

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace rasterline;
    if (size == 0)
        return 0;
    const bool nul = data[0] & 1;
    const std::string list(reinterpret_cast<const char *>(data + 1), size - 1);
    static const int fd = ::memfd_create("name-list", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, list.data(), list.size(), 0) != ssize_t(list.size())
        || ::lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    std::vector<std::string> names;
    if (!readNameList(fd, nul, names))
        std::abort();

    std::vector<std::string> expected;
    const char end = nul ? '\0' : '\n';
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || list[i] == end) {
            if (i > start)
                expected.push_back(list.substr(start, i - start));
            start = i + 1;
        }
    }
    if (names != expected)
        std::abort();
    return 0;
}
