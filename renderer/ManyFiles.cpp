#include "renderer/ManyFiles.h"

#include "renderer/Converter.h"
#include "renderer/FontSet.h"
#include "renderer/NameList.h"
#include "renderer/PngWriter.h"
#include "util/plain/FdIo.h"
#include "util/plain/OutputNaming.h"
#include "util/plain/Processors.h"
#include "util/plain/RemoveOnSignal.h"
#include "util/plain/Utf8Sequence.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <deque>
#include <fcntl.h>
#include <locale.h>
#include <new>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using glyphpress::OutputNaming;
using glyphpress::processorsAvailable;
using glyphpress::readExactly;
using glyphpress::RemoveOnSignal;
using glyphpress::utf8SequenceLength;
using glyphpress::writeAll;

namespace rasterline {

namespace {

// Reads the names of --files-from.
bool readList(const Invocation &run, std::vector<std::string> &names)
{
    const int fd = run.filesFrom == "-" ? STDIN_FILENO : ::open(run.filesFrom.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = readNameList(fd, run.nullSeparated, names);
    const int err = errno;
    if (fd != STDIN_FILENO)
        ::close(fd);
    errno = err;
    return ok;
}

// What a worker tells when a file is done: small enough that the writes of
// several workers on one pipe never mix.
struct Outcome {
    std::uint32_t worker;
    std::uint32_t index;
    std::int32_t status;
};

// A worker: takes one file at a time from its own pipe (the number of the
// source and the PNG path), converts it with one face set kept across
// files, and tells the outcome on the shared pipe, until its pipe ends.
[[noreturn]] void work(std::uint32_t self, int jobs, int outcomes, const std::vector<std::string> &sources,
                       const RenderOptions &options)
{
    RemoveOnSignal::startForkedChild();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1)
        ::_exit(static_cast<int>(ExitStatus::InternalError));  // the run was ended already
    FontSet fonts(options);
    const std::optional<Failure> notOpened = openFontSet(fonts, options);
    std::uint32_t header[2];  // source number, PNG path length
    std::string target;
    while (readExactly(jobs, header, sizeof header)) {
        target.resize(header[1]);
        if (!readExactly(jobs, target.data(), target.size()))
            break;
        std::optional<Failure> failure = notOpened;
        if (!failure) {
            try {
                failure = convertFileWith(fonts, sources[header[0]], target, options);
            } catch (const std::bad_alloc &) {
                failure = Failure{ExitStatus::InputUnreadable, kTooLargeForMemory, ENOMEM};
            } catch (...) {
                failure = Failure{ExitStatus::InternalError, "internal error", 0};
            }
        }
        const Outcome outcome{self, header[0], failure ? static_cast<std::int32_t>(failure->status) : 0};
        if (!writeAll(outcomes, &outcome, sizeof outcome))
            break;
    }
    std::fflush(nullptr);
    ::_exit(0);
}

// Letters folded as a file system that ignores case would, for telling
// which rows may take each other's name. Bytes that are not UTF-8 stay.
std::string foldCase(const std::string &name)
{
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::string folded;
    folded.reserve(name.size());
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    std::size_t left = name.size();
    while (left > 0) {
        const std::size_t n = utf8SequenceLength(p, left);
        if (n <= 1) {
            folded += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
            ++p;
            --left;
            continue;
        }
        char32_t c = *p & (0xFF >> (n + 1));
        for (std::size_t i = 1; i < n; ++i)
            c = (c << 6) | (p[i] & 0x3F);
        if (unicode)
            c = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), unicode));
        if (c < 0x800) {
            folded += static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            folded += static_cast<char>(0xE0 | (c >> 12));
            folded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            folded += static_cast<char>(0xF0 | (c >> 18));
            folded += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            folded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        folded += static_cast<char>(0x80 | (c & 0x3F));
        p += n;
        left -= n;
    }
    return folded;
}

// One file of the run and where its PNG is meant to go.
struct Row {
    std::uint32_t index;
    std::string output;
    std::vector<std::string> families;
    std::string sourceKey;
    bool started = false;
};

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name without its last extension; a name that only starts with a dot
// keeps it (".txt" stays ".txt").
std::string stemOf(const std::string &name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// One run of many files: the workers, the rows read ahead of them, and the
// names given so far. A row's PNG name is claimed when it starts, under the
// window's rules (OutputNaming), so that a file that gives no PNG takes no
// name; a row whose name or whose "already written" depends on how an
// earlier row ends waits for that row.
class ManyFilesRun {
public:
    ManyFilesRun(const Invocation &run, const std::vector<std::string> &sources) : m_run(run), m_sources(sources)
    {
        for (const std::string &source : m_sources)
            m_names.addSource(source);
    }

    int go(int jobs)
    {
        int outcomes[2];
        if (::pipe2(outcomes, O_CLOEXEC) != 0) {
            std::perror("rasterline: pipe");
            return static_cast<int>(ExitStatus::InternalError);
        }
        // A worker gone early must not end this process with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        startWorkers(jobs, outcomes);
        ::close(outcomes[1]);
        if (m_workers.empty())
            std::perror("rasterline: fork");
        // Rows read ahead: enough to keep every worker busy while some wait.
        const std::size_t ahead = m_workers.size() + 64;
        for (;;) {
            while (m_unfinished.size() < ahead && m_next < m_sources.size())
                readAhead();
            startReady();
            // Every row read ahead had nothing left to do (a file listed
            // again, once its PNG is written): read on.
            if (m_unfinished.empty()) {
                if (m_next == m_sources.size())
                    break;
                continue;
            }
            // The first unfinished row never waits: with a worker left to
            // take it, it runs now. So none running means none is left.
            if (std::none_of(m_workers.begin(), m_workers.end(), [](const Worker &w) { return w.busy; })) {
                // No worker left to take them: every row still here fails.
                for (const Row &row : m_unfinished)
                    tell(row.index, ExitStatus::InternalError);
                for (; m_next < m_sources.size(); ++m_next)
                    tell(static_cast<std::uint32_t>(m_next), ExitStatus::InternalError);
                m_unfinished.clear();
                break;
            }
            awaitOutcome(outcomes[0]);
        }
        ::close(outcomes[0]);
        for (Worker &w : m_workers) {
            if (w.jobs >= 0)
                ::close(w.jobs);
            int status = 0;
            while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            RemoveOnSignal::forgetChild(w.pid);
        }
        return m_worst;
    }

private:
    struct Row {
        std::uint32_t index;
        std::string output;  // the name asked for
        std::string target;  // the name claimed, once started
        std::vector<std::string> families;
        std::string sourceKey;
        bool started = false;
    };
    struct Worker {
        pid_t pid;
        int jobs;  // the write end of its pipe; -1 once it is gone
        bool busy = false;
        std::uint32_t index = 0;
    };

    void startWorkers(int count, const int outcomes[2])
    {
        std::fflush(nullptr);
        for (int j = 0; j < count; ++j) {
            int pipe[2];
            if (::pipe2(pipe, O_CLOEXEC) != 0)
                break;
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only its own pipe's read end and the outcomes' write end:
                // a sibling's pipe held open here would never end.
                ::close(pipe[1]);
                ::close(outcomes[0]);
                for (const Worker &w : m_workers)
                    ::close(w.jobs);
                work(static_cast<std::uint32_t>(j), pipe[0], outcomes[1], m_sources, m_run.options);
            }
            ::close(pipe[0]);
            if (pid < 0) {
                ::close(pipe[1]);
                break;
            }
            // Ended with this process, however it ends: a signal here ends
            // them (each removes its temporary file).
            RemoveOnSignal::watchChild(pid);
            m_workers.push_back(Worker{pid, pipe[1]});
        }
    }

    void readAhead()
    {
        const auto index = static_cast<std::uint32_t>(m_next++);
        const std::string &source = m_sources[index];
        const std::string folder = m_run.outputDir.empty() ? folderOf(source) : m_run.outputDir;
        std::string output = folder + "/" + stemOf(OutputNaming::nameOf(source)) + ".png";
        // A picture listed with its own output name would be replaced by a
        // picture of its bytes: it is left alone.
        if (OutputNaming::isOwnOutput(source, output)) {
            tell(index, ExitStatus::OutputNotWritable);
            return;
        }
        Row row{index, output, {}, OutputNaming::familiesOf(output, foldCase), OutputNaming::sourceKey(source)};
        m_unfinished.push_back(std::move(row));
    }

    void startReady()
    {
        for (std::size_t k = 0; k < m_unfinished.size();) {
            Row &row = m_unfinished[k];
            if (row.started) {
                ++k;
                continue;
            }
            const auto idle = std::find_if(m_workers.begin(), m_workers.end(),
                                           [](const Worker &w) { return !w.busy && w.jobs >= 0; });
            if (idle == m_workers.end())
                return;
            bool waits = false;
            for (std::size_t e = 0; e < k && !waits; ++e) {
                const Row &earlier = m_unfinished[e];
                waits = earlier.sourceKey == row.sourceKey
                        || std::any_of(row.families.begin(), row.families.end(), [&](const std::string &f) {
                               return std::find(earlier.families.begin(), earlier.families.end(), f)
                                      != earlier.families.end();
                           });
            }
            if (waits) {
                ++k;
                continue;
            }
            const std::string &source = m_sources[row.index];
            // A file listed twice gives one PNG: the later row has nothing to add.
            if (m_names.sourceWritten(source)) {
                m_unfinished.erase(m_unfinished.begin() + std::ptrdiff_t(k));
                continue;
            }
            row.target = m_names.claim(row.output, source);
            std::string job(2 * sizeof(std::uint32_t), '\0');
            const std::uint32_t header[2] = {row.index, static_cast<std::uint32_t>(row.target.size())};
            std::memcpy(job.data(), header, sizeof header);
            job += row.target;
            if (!writeAll(idle->jobs, job.data(), job.size())) {
                ::close(idle->jobs);  // gone: it takes nothing more
                idle->jobs = -1;
                m_names.released(row.target);
                continue;  // the row goes to another worker
            }
            row.started = true;
            idle->busy = true;
            idle->index = row.index;
            ++k;
        }
    }

    // Waits for a worker to tell an outcome; a worker that ended without
    // telling (killed, crashed) fails its file.
    void awaitOutcome(int outcomes)
    {
        pollfd wait{outcomes, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 500);
        Outcome outcome;
        if (ready > 0 && (wait.revents & POLLIN) && readExactly(outcomes, &outcome, sizeof outcome)
            && outcome.worker < m_workers.size()) {
            finish(m_workers[outcome.worker], outcome.status);
            return;
        }
        if (ready < 0 && errno == EINTR)
            return;
        for (Worker &w : m_workers) {
            int status = 0;
            if (w.busy && ::waitpid(w.pid, &status, WNOHANG) == w.pid) {
                RemoveOnSignal::forgetChild(w.pid);
                ::close(w.jobs);
                w.jobs = -1;
                finish(w, static_cast<int>(ExitStatus::InternalError));
            }
        }
    }

    void finish(Worker &worker, int status)
    {
        worker.busy = false;
        const auto it = std::find_if(m_unfinished.begin(), m_unfinished.end(),
                                     [&](const Row &r) { return r.index == worker.index; });
        if (it == m_unfinished.end())
            return;
        if (status == 0) {
            m_names.written(it->target, m_sources[it->index]);
        } else {
            m_names.released(it->target);
            tell(it->index, static_cast<ExitStatus>(status));
        }
        m_unfinished.erase(it);
    }

    // One line on standard error for a file that gave no PNG.
    void tell(std::uint32_t index, ExitStatus status)
    {
        const std::string line = m_sources[index] + ": " + statusMeaning(status) + "\n";
        writeAll(STDERR_FILENO, line.data(), line.size());
        m_worst = std::max(m_worst, static_cast<int>(status));
    }

    const Invocation &m_run;
    const std::vector<std::string> &m_sources;
    OutputNaming m_names;
    std::deque<Row> m_unfinished;
    std::size_t m_next = 0;
    std::vector<Worker> m_workers;
    int m_worst = 0;
};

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
    // A face the options name that cannot be had is told once, as for one
    // file, before anything is converted; also for an empty list, so that a
    // caller may check its options with one.
    {
        FontSet probe(run.options);
        if (const std::optional<Failure> f = openFontSet(probe, run.options); f && f->status == ExitStatus::BadOption) {
            std::fprintf(stderr, "rasterline: %s: %s\n", f->subject.c_str(), f->what);
            return static_cast<int>(f->status);
        }
    }
    if (sources.empty())
        return 0;
    const int processors = processorsAvailable();
    const int jobs = std::clamp(run.jobs ? run.jobs : processors, 1,
                                std::min<int>(RemoveOnSignal::kMaxChildren, int(sources.size())));
    // The processors are shared out: one compressing thread per job when
    // every processor runs one.
    if (jobs > 1)
        PngWriter::setThreadLimit(static_cast<unsigned>(std::max(1, processors / jobs)));
    ManyFilesRun many(run, sources);
    return many.go(jobs);
}

}  // namespace rasterline
