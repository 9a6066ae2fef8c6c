#pragma once

#include "renderer/RenderOptions.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rasterline {

// Streams an 8-bit RGBA PNG to a file descriptor, row band by row band, so the
// image is never held whole. Rows arrive as ink coverage (0 white .. 255 black)
// and become opaque grey pixels. The image data is one zlib stream cut into
// independent deflate pieces (ISA-L igzip), each ending on a byte boundary, so
// pieces compress in parallel on worker threads while the caller draws the
// next rows; each piece becomes one IDAT chunk, written in order.
class PngWriter {
public:
    // Ink is drawn in foreground over background (non-premultiplied RGBA;
    // over a transparent background the ink keeps the foreground's colour
    // and its coverage becomes the opacity).
    // grey: an 8-bit greyscale PNG (grey and alpha unless both colours are
    // opaque) for colours whose red, green and blue are equal (the caller
    // checks).
    PngWriter(int fd, std::uint32_t width, std::uint32_t height, Colour foreground = {0, 0, 0, 255},
              Colour background = {255, 255, 255, 255}, bool grey = false);
    ~PngWriter();
    PngWriter(const PngWriter &) = delete;
    PngWriter &operator=(const PngWriter &) = delete;

    // Hands over the next rows (width bytes each). False once a write failed.
    bool addRows(const std::uint8_t *coverage, std::uint32_t rows);
    // Writes what is left and the end of the file; true when every row was
    // given and every byte written.
    bool finish();
    // After a finish() that returned true: the next picture, of the same
    // width and colours, height rows tall, on fd (the pages of one text),
    // with the threads and buffers of the last.
    void restart(int fd, std::uint32_t height);
    // The errno of the first failed write, or 0.
    int error() const { return m_errno; }
    // Whether it failed because memory ran out (on any thread).
    bool outOfMemory() const { return m_outOfMemory; }

    // The threads a conversion may use in all, the drawing one among them
    // (RASTERLINE_THREADS); 0, the default, allows two compressing threads
    // beside the drawing one where the machine has two processors or more.
    // With 1 every piece is compressed on the drawing thread.
    static void setThreadLimit(unsigned threads) { s_threadLimit = threads; }

private:
    struct Job;
    // The buffers one thread compresses with, kept from piece to piece:
    // fresh pages for every piece would cost more in page faults than the
    // deflate itself. Owned by the thread's loop, not thread_local, so no
    // thread-exit destructor has to be registered (that registration aborts
    // the process when memory is short).
    struct Scratch {
        std::vector<std::uint8_t> raw;
        std::unique_ptr<std::uint8_t[]> levelBuf;  // igzip initialises what it uses
    };

    void submit();
    void recycle(std::unique_ptr<Job> job);
    void compress(Job &job, Scratch &scratch);
    // compress(), with an allocation failure recorded in the job instead of
    // thrown: it must not escape a worker thread.
    void compressSafely(Job &job, Scratch &scratch);
    bool startWorkers();
    bool writeJob(Job &job);
    bool writeChunk(const char type[4], const std::uint8_t *data, std::size_t length);
    bool writeAll(const void *data, std::size_t length);
    void workerLoop();
    void stopWorkers();

    int m_fd;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_bytesPerPixel;  // 4: RGBA, 2: grey and alpha, 1: grey
    std::uint32_t m_rowsPerJob;
    std::uint32_t m_rowsGiven = 0;
    std::uint32_t m_adler = 1;
    bool m_headerWritten = false;
    bool m_failed = false;
    bool m_outOfMemory = false;
    int m_errno = 0;

    Scratch m_callerScratch;  // for pieces compressed on the caller's thread
    std::unique_ptr<Job> m_filling;
    std::vector<std::unique_ptr<Job>> m_spare;  // written jobs whose buffers are reused
    std::deque<std::unique_ptr<Job>> m_inFlight;  // submitted, oldest first
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_workers;
    std::array<std::uint32_t, 256> m_pixels;  // the RGBA pixel of each coverage
    std::array<std::uint8_t, 256> m_greys;    // and its grey (the red byte)
    bool m_greyIsInverse = false;             // every grey is 255 - coverage
    inline static unsigned s_threadLimit = 0;
    std::size_t m_nextToTake = 0;  // index into m_inFlight of the next job for a worker
    bool m_stopping = false;
};

} // namespace rasterline
