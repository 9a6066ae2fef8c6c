#include "renderer/ManyFiles.h"

#include "renderer/Converter.h"
#include "renderer/FontSet.h"
#include "renderer/PngWriter.h"
#include "util/plain/FdIo.h"
#include "util/plain/OriginRecord.h"
#include "util/plain/Processors.h"
#include "util/plain/RemoveOnSignal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <set>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace rasterline {

namespace {

using FileId = std::pair<dev_t, ino_t>;

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its last extension; a name that only starts with a dot
// keeps it (".txt" stays ".txt").
std::string stemOf(const std::string &name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<FileId> identityOf(const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

}  // namespace

std::vector<std::string> outputNamesFor(const std::vector<std::string> &sources, const std::string &outputDir)
{
    std::set<FileId> listed;
    for (const std::string &s : sources)
        if (const auto id = identityOf(s))
            listed.insert(*id);
    // Folders by identity (a folder reached through a link is itself).
    std::map<std::string, std::string> folderKeys;
    auto folderKey = [&](const std::string &folder) {
        auto it = folderKeys.find(folder);
        if (it != folderKeys.end())
            return it->second;
        const auto id = identityOf(folder);
        const std::string key = id ? std::to_string(id->first) + ":" + std::to_string(id->second) + "/" : folder + "/";
        folderKeys.emplace(folder, key);
        return key;
    };
    std::set<std::string> taken;  // folder key + name of every name given
    std::vector<std::string> out;
    out.reserve(sources.size());
    for (const std::string &source : sources) {
        const std::string folder = outputDir.empty() ? folderOf(source) : outputDir;
        const std::string stem = stemOf(nameOf(source));
        const std::string key = folderKey(folder);
        const std::string path = folder + "/" + stem + ".png";
        const auto sourceId = identityOf(source);
        const auto id = identityOf(path);
        if (sourceId && id && *id == *sourceId) {
            out.emplace_back();  // the PNG would be the text itself
            continue;
        }
        std::string chosen;
        if (!taken.count(key + stem + ".png") && !(id && listed.count(*id))) {
            chosen = path;
        } else {
            const std::string origin = OriginUrlOf(source.c_str());
            for (int n = 2; chosen.empty(); ++n) {
                const std::string name = stem + " (" + std::to_string(n) + ").png";
                if (taken.count(key + name))
                    continue;
                const std::string candidate = folder + "/" + name;
                struct stat st;
                if (::lstat(candidate.c_str(), &st) != 0)
                    chosen = candidate;
                else if (S_ISREG(st.st_mode) && !origin.empty() && RecordedOrigin(candidate.c_str()) == origin
                         && !listed.count({st.st_dev, st.st_ino}))
                    chosen = candidate;  // its own earlier picture
            }
        }
        taken.insert(key + nameOf(chosen));
        out.push_back(chosen);
    }
    return out;
}

namespace {

// One line on standard error in a single write, so lines of several
// workers never mix.
void tell(const std::string &file, ExitStatus status)
{
    const std::string line = file + ": " + statusMeaning(status) + "\n";
    WriteAll(STDERR_FILENO, line.data(), line.size());
}

// Reads the names of --files-from: one per line, or NUL-separated.
bool readList(const Invocation &run, std::vector<std::string> &names)
{
    const int fd = run.filesFrom == "-" ? STDIN_FILENO : ::open(run.filesFrom.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const char end = run.nullSeparated ? '\0' : '\n';
    std::string current;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ReadSome(fd, buffer, sizeof buffer);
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
    if (!current.empty())
        names.push_back(std::move(current));
    if (fd != STDIN_FILENO)
        ::close(fd);
    return ok;
}

// A worker: takes the numbers of the files to convert from the queue until
// it ends, converts each with one face set, and ends with the highest
// status met.
[[noreturn]] void work(int queue, const std::vector<std::string> &sources, const std::vector<std::string> &targets,
                       const RenderOptions &options)
{
    RemoveOnSignal::startForkedChild();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1)
        ::_exit(static_cast<int>(ExitStatus::InternalError));  // the run was ended already
    int worst = 0;
    FontSet fonts(options);
    const std::optional<Failure> notOpened = openFontSet(fonts, options);
    std::uint32_t index;
    while (ReadSome(queue, &index, sizeof index) == sizeof index) {
        const std::string &source = sources[index];
        const std::string &target = targets[index];
        std::optional<Failure> failure;
        if (target.empty()) {
            failure = Failure{ExitStatus::OutputNotWritable, "the PNG would be the text file itself", 0};
        } else if (notOpened) {
            failure = notOpened;
        } else {
            try {
                failure = convertFileWith(fonts, source, target, options);
            } catch (const std::bad_alloc &) {
                failure = Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
            } catch (...) {
                failure = Failure{ExitStatus::InternalError, "internal error", 0};
            }
        }
        if (failure) {
            tell(source, failure->status);
            worst = std::max(worst, static_cast<int>(failure->status));
        }
    }
    std::fflush(nullptr);
    ::_exit(worst);
}

}  // namespace

int convertMany(const Invocation &run)
{
    std::vector<std::string> sources = run.files;
    if (!run.filesFrom.empty() && !readList(run, sources)) {
        std::fprintf(stderr, "rasterline: --files-from=%s: %s\n", run.filesFrom.c_str(), std::strerror(errno));
        return static_cast<int>(ExitStatus::BadOption);
    }
    struct stat st;
    if (!run.outputDir.empty() && (::stat(run.outputDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        std::fprintf(stderr, "rasterline: --output-dir=%s: not a folder\n", run.outputDir.c_str());
        return static_cast<int>(ExitStatus::BadOption);
    }
    if (sources.empty())
        return 0;
    // A face the options name that cannot be had is told once, as for one
    // file, before anything is converted.
    {
        FontSet probe(run.options);
        if (const std::optional<Failure> f = openFontSet(probe, run.options); f && f->status == ExitStatus::BadOption) {
            std::fprintf(stderr, "rasterline: %s: %s\n", f->subject.c_str(), f->what);
            return static_cast<int>(f->status);
        }
    }
    const std::vector<std::string> targets = outputNamesFor(sources, run.outputDir);

    const int processors = ProcessorsAvailable();
    const int jobs = std::clamp(run.jobs ? run.jobs : processors, 1,
                                std::min<int>(RemoveOnSignal::kMaxChildren, int(sources.size())));
    // The processors are shared out: one compressing thread per job when
    // every processor runs one.
    if (jobs > 1)
        PngWriter::setThreadLimit(static_cast<unsigned>(std::max(1, processors / jobs)));
    int queue[2];
    if (::pipe2(queue, O_CLOEXEC) != 0) {
        std::perror("rasterline: pipe");
        return static_cast<int>(ExitStatus::InternalError);
    }
    // A worker gone early must not end this process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<pid_t> workers;
    std::fflush(nullptr);
    for (int j = 0; j < jobs; ++j) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(queue[1]);
            work(queue[0], sources, targets, run.options);
        }
        if (pid < 0)
            break;
        // Ended with this process, however it ends: a signal here ends them
        // (each removes its temporary file).
        RemoveOnSignal::watchChild(pid);
        workers.push_back(pid);
    }
    ::close(queue[0]);
    int worst = 0;
    if (workers.empty()) {
        std::perror("rasterline: fork");
        worst = static_cast<int>(ExitStatus::InternalError);
    }
    for (std::uint32_t i = 0; i < sources.size() && !workers.empty(); ++i)
        if (!WriteAll(queue[1], &i, sizeof i))
            break;
    ::close(queue[1]);
    for (const pid_t pid : workers) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        RemoveOnSignal::forgetChild(pid);
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : static_cast<int>(ExitStatus::InternalError);
        worst = std::max(worst, code);
    }
    return worst;
}

}  // namespace rasterline
