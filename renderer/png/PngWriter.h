#pragma once

#include "renderer/RenderOptions.h"
#include "renderer/png/PixelRows.h"
#include "renderer/png/PngFraming.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rasterline {

// Streams a PNG to a file descriptor, row band by row band, so the image is
// never held whole. Rows arrive as ink coverage (0 none .. 255 full) and
// become pixels (PixelRows); the file around them is PngFraming's. This is
// the parallel deflate between the two: the image data is one zlib stream
// cut into independent deflate pieces (ISA-L igzip), each ending on a byte
// boundary, so pieces compress in parallel on worker threads while the
// caller draws the next rows; their Adler-32s are combined, and each piece
// becomes one IDAT chunk, written in order.
class PngWriter {
public:
    // Ink is drawn in foreground over background (non-premultiplied RGBA;
    // over a transparent background the ink keeps the foreground's colour
    // and its coverage becomes the opacity).
    // grey: an 8-bit greyscale PNG (grey and alpha unless both colours are
    // opaque) for colours whose red, green and blue are equal (the caller
    // checks).
    // threads: how many threads the conversion may use in all, the drawing
    // one among them (RASTERLINE_THREADS, or a many-files worker's share);
    // 0, the default, allows two compressing threads beside the drawing one
    // where the machine has two processors or more. With 1 every piece is
    // compressed on the drawing thread.
    PngWriter(int fd, std::uint32_t width, std::uint32_t height, Colour foreground = {0, 0, 0, 255},
              Colour background = {255, 255, 255, 255}, bool grey = false, unsigned threads = 0);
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
    int error() const { return m_framing.error(); }
    // Whether it failed because memory ran out (on any thread).
    bool outOfMemory() const { return m_outOfMemory; }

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
    void workerLoop();
    void stopWorkers();

    PngFraming m_framing;
    PixelRows m_rows;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_rowsPerJob;
    unsigned m_threads;
    std::uint32_t m_rowsGiven = 0;
    std::uint32_t m_adler = 1;
    bool m_headerWritten = false;
    bool m_outOfMemory = false;

    Scratch m_callerScratch;  // for pieces compressed on the caller's thread
    std::unique_ptr<Job> m_filling;
    std::vector<std::unique_ptr<Job>> m_spare;    // written jobs whose buffers are reused
    std::deque<std::unique_ptr<Job>> m_inFlight;  // submitted, oldest first
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_workers;
    std::size_t m_nextToTake = 0;  // index into m_inFlight of the next job for a worker
    bool m_stopping = false;
};

}  // namespace rasterline
