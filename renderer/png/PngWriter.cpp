#include "renderer/png/PngWriter.h"

#include "util/posix/FdIo.h"
#include "util/posix/RemoveOnSignal.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <pthread.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace rasterline {

namespace {

constexpr std::size_t kCoveragePerJob = 512 * 1024;  // input bytes of one deflate piece
constexpr std::size_t kMaxInFlight = 4;
constexpr std::size_t kRawPerSlice = 64 * 1024;  // pixel bytes made and compressed at a time
constexpr int kLevel = 2;  // igzip level 2: the fastest for text pictures, measured against 0, 1 and 3

}  // namespace

struct PngWriter::Job {
    std::vector<std::uint8_t> coverage;
    std::uint32_t rows = 0;
    bool last = false;
    bool taken = false;
    bool done = false;
    bool failed = false;
    bool outOfMemory = false;
    std::vector<std::uint8_t> out;
    std::uint32_t adler = 1;
    std::uint64_t rawLength = 0;
};

PngWriter::PngWriter(int fd, std::uint32_t width, std::uint32_t height, Colour foreground, Colour background, bool grey,
                     unsigned threads)
    : m_framing(fd), m_rows(foreground, background, grey), m_width(width), m_height(height),
      m_rowsPerJob(static_cast<std::uint32_t>(std::max<std::size_t>(1, kCoveragePerJob / width))), m_threads(threads)
{
}

PngWriter::~PngWriter()
{
    stopWorkers();
}

void PngWriter::stopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_workers)
        t.join();
    m_workers.clear();
}

void PngWriter::compress(Job &job, Scratch &scratch)
{
    std::vector<std::uint8_t> &raw = scratch.raw;
    std::unique_ptr<std::uint8_t[]> &levelBuf = scratch.levelBuf;
    const std::size_t rowBytes = 1 + std::size_t(m_width) * m_rows.bytesPerPixel();
    // The piece's pixels are made and compressed a slice of rows at a time,
    // in one small buffer used again and again: a whole piece of RGBA rows
    // would cost more in fresh pages than drawing a small text does.
    const std::uint32_t sliceRows = static_cast<std::uint32_t>(std::max<std::size_t>(1, kRawPerSlice / rowBytes));
    raw.resize(rowBytes * std::min(sliceRows, job.rows));
    job.rawLength = rowBytes * job.rows;
    job.adler = 1;

    if (!levelBuf)
        levelBuf = std::make_unique_for_overwrite<std::uint8_t[]>(ISAL_DEF_LVL2_DEFAULT);
    isal_zstream s;
    isal_deflate_init(&s);
    s.level = kLevel;
    s.level_buf = levelBuf.get();
    s.level_buf_size = ISAL_DEF_LVL2_DEFAULT;
    s.gzip_flag = IGZIP_DEFLATE;
    job.out.resize(std::min<std::size_t>(job.rawLength / 4, 1 << 16) + 4096);
    std::size_t produced = 0;
    for (std::uint32_t first = 0; first < job.rows; first += sliceRows) {
        const std::uint32_t rows = std::min(sliceRows, job.rows - first);
        m_rows.make(job.coverage.data() + std::size_t(first) * m_width, m_width, rows, raw.data());
        const std::size_t length = rowBytes * rows;
        job.adler = isal_adler32(job.adler, raw.data(), length);
        // The piece ends with its last slice: the stream's end, or a flush
        // to a byte boundary for the next piece.
        const bool end = first + rows == job.rows;
        s.end_of_stream = end && job.last ? 1 : 0;
        s.flush = !end || job.last ? NO_FLUSH : SYNC_FLUSH;
        s.next_in = raw.data();
        s.avail_in = static_cast<std::uint32_t>(length);
        for (;;) {
            s.next_out = job.out.data() + produced;
            s.avail_out = static_cast<std::uint32_t>(job.out.size() - produced);
            if (isal_deflate(&s) != COMP_OK) {
                job.failed = true;
                job.out.resize(produced);
                return;
            }
            produced = job.out.size() - s.avail_out;
            const bool complete = !end       ? s.avail_in == 0
                                  : job.last ? s.internal_state.state == ZSTATE_END
                                             : (s.avail_in == 0 && s.internal_state.state == ZSTATE_NEW_HDR);
            if (complete)
                break;
            if (s.avail_out == 0)
                job.out.resize(job.out.size() * 2);
        }
    }
    job.out.resize(produced);
}

void PngWriter::compressSafely(Job &job, Scratch &scratch)
{
    try {
        compress(job, scratch);
    } catch (const std::bad_alloc &) {
        job.failed = true;
        job.outOfMemory = true;
    } catch (const std::length_error &) {
        job.failed = true;
        job.outOfMemory = true;
    }
}

void PngWriter::workerLoop()
{
    // A stop is the drawing thread's to take: held off from the commit of a
    // picture to its answer there, it must not run here meanwhile.
    const sigset_t stops = glyphpress::RemoveOnSignal::terminatingSet();
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    Scratch scratch;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || m_nextToTake < m_inFlight.size(); });
        if (m_nextToTake >= m_inFlight.size())
            return;
        Job &job = *m_inFlight[m_nextToTake++];
        job.taken = true;
        lock.unlock();
        compressSafely(job, scratch);
        lock.lock();
        job.done = true;
        m_done.notify_all();
    }
}

bool PngWriter::writeJob(Job &job)
{
    if (job.failed) {
        m_outOfMemory = job.outOfMemory;
        m_framing.fail(job.outOfMemory ? ENOMEM : EIO);
        return false;
    }
    if (job.last) {
        // The zlib trailer rides in the last piece.
        std::uint8_t trailer[4];
        m_adler =
            static_cast<std::uint32_t>(adler32_combine64(m_adler, job.adler, static_cast<z_off64_t>(job.rawLength)));
        PngFraming::put32(trailer, m_adler);
        job.out.insert(job.out.end(), trailer, trailer + 4);
    } else {
        m_adler =
            static_cast<std::uint32_t>(adler32_combine64(m_adler, job.adler, static_cast<z_off64_t>(job.rawLength)));
    }
    return m_framing.writeChunk("IDAT", job.out.data(), job.out.size());
}

void PngWriter::recycle(std::unique_ptr<Job> job)
{
    // Keep the buffers, reset the rest.
    job->coverage.clear();
    job->out.clear();
    job->rows = 0;
    job->last = job->taken = job->done = job->failed = job->outOfMemory = false;
    m_spare.push_back(std::move(job));
}

bool PngWriter::startWorkers()
{
    const unsigned n =
        m_threads ? std::min(2u, m_threads - 1) : std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
    if (n == 0)
        return false;  // every piece on the drawing thread
    try {
        for (unsigned i = 0; i < n; ++i)
            m_workers.emplace_back(&PngWriter::workerLoop, this);
    } catch (const std::system_error &) {
        // Threads are an optimisation; the ones that did start serve.
    } catch (const std::bad_alloc &) {
    }
    return !m_workers.empty();
}

void PngWriter::submit()
{
    std::unique_ptr<Job> job = std::move(m_filling);
    job->last = m_rowsGiven == m_height;
    const bool single = job->last && m_inFlight.empty() && m_workers.empty();
    // A small image is one piece: no threads to start. Where no thread can
    // be started, every piece is compressed here.
    if (single || (m_workers.empty() && !startWorkers())) {
        compressSafely(*job, m_callerScratch);
        writeJob(*job);
        recycle(std::move(job));
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_inFlight.push_back(std::move(job));
    m_wake.notify_one();
    // Write finished pieces in order; block while too many are pending.
    while (!m_inFlight.empty()
           && (m_inFlight.front()->done || m_inFlight.size() > kMaxInFlight || m_inFlight.back()->last)) {
        m_done.wait(lock, [&] { return m_inFlight.front()->done; });
        std::unique_ptr<Job> front = std::move(m_inFlight.front());
        m_inFlight.pop_front();
        --m_nextToTake;
        lock.unlock();
        writeJob(*front);
        recycle(std::move(front));
        lock.lock();
    }
}

bool PngWriter::addRows(const std::uint8_t *coverage, std::uint32_t rows)
{
    if (!m_headerWritten) {
        m_headerWritten = true;
        static const std::uint8_t zlibHeader[2] = {0x78, 0x01};
        m_framing.writeHeader(m_width, m_height, m_rows.colourType()) && m_framing.writeChunk("IDAT", zlibHeader, 2);
    }
    rows = std::min(rows, m_height - m_rowsGiven);
    while (rows > 0 && !m_framing.failed()) {
        if (!m_filling) {
            if (!m_spare.empty()) {
                m_filling = std::move(m_spare.back());
                m_spare.pop_back();
            } else {
                m_filling = std::make_unique<Job>();
                m_filling->coverage.reserve(std::size_t(std::min(m_rowsPerJob, m_height)) * m_width);
            }
        }
        const std::uint32_t take = std::min(rows, m_rowsPerJob - m_filling->rows);
        m_filling->coverage.insert(m_filling->coverage.end(), coverage, coverage + std::size_t(take) * m_width);
        m_filling->rows += take;
        m_rowsGiven += take;
        coverage += std::size_t(take) * m_width;
        rows -= take;
        if (m_filling->rows == m_rowsPerJob || m_rowsGiven == m_height)
            submit();
    }
    return !m_framing.failed();
}

bool PngWriter::finish()
{
    if (m_rowsGiven != m_height)
        return false;
    // The last piece's submit waited for every piece: none is in flight.
    if (!m_framing.failed())
        m_framing.writeEnd();
    return !m_framing.failed();
}

void PngWriter::restart(int fd, std::uint32_t height)
{
    m_framing.restart(fd);
    m_height = height;
    m_rowsGiven = 0;
    m_adler = 1;
    m_headerWritten = false;
}

}  // namespace rasterline
