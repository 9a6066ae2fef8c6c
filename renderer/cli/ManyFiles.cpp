#include "renderer/cli/ManyFiles.h"

#include "renderer/Conversion.h"
#include "renderer/cli/NameList.h"
#include "renderer/cli/ProgressLine.h"
#include "renderer/draw/FontSet.h"
#include "util/batch/BatchSchedule.h"
#include "util/batch/Processors.h"
#include "util/naming/OutputNaming.h"
#include "util/posix/FdIo.h"
#include "util/posix/RemoveOnSignal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using glyphpress::BatchSchedule;
using glyphpress::OutputNaming;
using glyphpress::processorsAvailable;
using glyphpress::readExactly;
using glyphpress::RemoveOnSignal;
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

// What a worker tells when a file is done, followed by its failure's line
// (reasonLength bytes): one write of at most PIPE_BUF bytes, so the writes
// of several workers on one pipe never mix.
struct Outcome {
    std::uint32_t worker;
    std::uint32_t index;
    std::int32_t status;
    std::uint32_t pictures;  // written: 1, or the pages
    std::uint32_t reasonLength;
};
constexpr std::size_t kMostReason = 1024;
static_assert(sizeof(Outcome) + kMostReason <= PIPE_BUF);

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
        std::uint64_t pictures = 0;
        const std::optional<Failure> failure =
            notOpened ? notOpened : convertFileWith(fonts, sources[header[0]], target, options, &pictures);
        const std::string reason = failure ? failureLine(*failure).substr(0, kMostReason) : std::string();
        const Outcome outcome{self, header[0], failure ? static_cast<std::int32_t>(failure->status) : 0,
                              static_cast<std::uint32_t>(failure ? 0 : pictures),
                              static_cast<std::uint32_t>(reason.size())};
        std::string told(reinterpret_cast<const char *>(&outcome), sizeof outcome);
        told += reason;
        if (!writeAll(outcomes, told.data(), told.size()))
            break;
    }
    std::fflush(nullptr);
    ::_exit(0);
}

// One run of many files: the workers, and the rows scheduled onto them
// under the window's rules (BatchSchedule), so that a file that gives no PNG
// takes no name, and a row whose name or whose "already written" depends on
// how an earlier row ends waits for that row.
class ManyFilesRun {
public:
    ManyFilesRun(const Invocation &run, const std::vector<std::string> &sources, std::size_t workers)
        : m_run(run), m_sources(sources), m_schedule(workers)
    {
        for (const std::string &source : m_sources)
            m_schedule.naming().addSource(source);
        if (run.progress)
            m_progress.emplace(STDERR_FILENO, sources.size());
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
        for (;;) {
            while (m_schedule.wantsRows() && m_next < m_sources.size())
                readAhead();
            startReady();
            // Every row read ahead had nothing left to do (a file listed
            // again, once its PNG is written): read on.
            if (m_schedule.idle()) {
                if (m_next == m_sources.size())
                    break;
                continue;
            }
            // The first unfinished row never waits: with a worker left to
            // take it, it runs now. So none running means none is left.
            if (m_schedule.running() == 0) {
                const char *none = "no converter was left to take it";
                for (const std::size_t index : m_schedule.waiting()) {
                    tell(static_cast<std::uint32_t>(index), ExitStatus::InternalError, none);
                    rowDone();
                }
                for (; m_next < m_sources.size(); ++m_next) {
                    tell(static_cast<std::uint32_t>(m_next), ExitStatus::InternalError, none);
                    rowDone();
                }
                break;
            }
            awaitOutcome(outcomes[0]);
        }
        ::close(outcomes[0]);
        if (m_progress)
            m_progress->finish(m_done);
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
        const std::string output = OutputNaming::meantFor(source, m_run.outputDir);
        // A picture listed with its own output name would be replaced by a
        // picture of its bytes: it is left alone.
        if (OutputNaming::isOwnOutput(source, output)) {
            tell(index, ExitStatus::OutputNotWritable, kOwnOutput);
            rowDone();
            return;
        }
        m_schedule.add(index, source, output);
    }

    // Hands the rows that may start to the idle workers.
    void startReady()
    {
        for (;;) {
            const auto idle = std::find_if(m_workers.begin(), m_workers.end(),
                                           [](const Worker &w) { return !w.busy && w.jobs >= 0; });
            if (idle == m_workers.end())
                return;
            const BatchSchedule::Start start = m_schedule.next();
            if (start.kind == BatchSchedule::Start::Kind::None)
                return;
            if (start.kind == BatchSchedule::Start::Kind::Repeat) {
                rowDone();
                continue;  // a file listed again: its PNG is written
            }
            std::string job(2 * sizeof(std::uint32_t), '\0');
            const std::uint32_t header[2] = {static_cast<std::uint32_t>(start.id),
                                             static_cast<std::uint32_t>(start.target.size())};
            std::memcpy(job.data(), header, sizeof header);
            job += start.target;
            if (!writeAll(idle->jobs, job.data(), job.size())) {
                ::close(idle->jobs);  // gone: it takes nothing more
                idle->jobs = -1;
                m_schedule.notStarted(start.id);  // the row goes to another worker
                continue;
            }
            idle->busy = true;
            idle->index = static_cast<std::uint32_t>(start.id);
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
            && outcome.worker < m_workers.size() && outcome.reasonLength <= kMostReason) {
            std::string reason(outcome.reasonLength, '\0');
            if (readExactly(outcomes, reason.data(), reason.size())) {
                finish(m_workers[outcome.worker], outcome.status, reason, outcome.pictures);
                return;
            }
        }
        if (ready < 0 && errno == EINTR)
            return;
        for (Worker &w : m_workers) {
            int status = 0;
            if (w.busy && ::waitpid(w.pid, &status, WNOHANG) == w.pid) {
                RemoveOnSignal::forgetChild(w.pid);
                ::close(w.jobs);
                w.jobs = -1;
                finish(w, static_cast<int>(ExitStatus::InternalError),
                       WIFSIGNALED(status) ? signalEndLine(WTERMSIG(status))
                                           : "the converter ended without telling the outcome");
            }
        }
    }

    void finish(Worker &worker, int status, const std::string &reason, std::uint64_t pictures = 0)
    {
        worker.busy = false;
        m_schedule.ended(worker.index, status == 0, pictures);
        if (status != 0)
            tell(worker.index, static_cast<ExitStatus>(status), reason);
        rowDone();
    }

    void rowDone()
    {
        ++m_done;
        if (m_progress)
            m_progress->update(m_done);
    }

    // One line on standard error for a file that gave no PNG: the file and
    // the line a single conversion would have printed.
    void tell(std::uint32_t index, ExitStatus status, const std::string &reason)
    {
        const std::string line = m_sources[index] + ": " + reason + "\n";
        if (m_progress)
            m_progress->clear();
        writeAll(STDERR_FILENO, line.data(), line.size());
        m_worst = std::max(m_worst, static_cast<int>(status));
    }

    const Invocation &m_run;
    const std::vector<std::string> &m_sources;
    BatchSchedule m_schedule;
    std::size_t m_next = 0;
    std::vector<Worker> m_workers;
    int m_worst = 0;
    std::uint64_t m_done = 0;  // rows ended, whatever their outcome
    std::optional<ProgressLine> m_progress;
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
            std::fprintf(stderr, "rasterline: %s\n", failureLine(*f).c_str());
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
    Invocation shared = run;
    if (jobs > 1)
        shared.options.threads = static_cast<unsigned>(std::max(1, processors / jobs));
    ManyFilesRun many(shared, sources, std::size_t(jobs));
    return many.go(jobs);
}

}  // namespace rasterline
