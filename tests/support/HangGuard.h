#pragma once

#include <unistd.h>

// Ends the test program with SIGALRM when a test that could hang (a FIFO
// read, a device) runs longer than seconds, instead of stalling the suite;
// cleared when the guard goes out of scope, whether the test passed, failed
// or skipped.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;
};
