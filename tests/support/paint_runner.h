// The paint pass on a thread of its own for the length of a scope, with the
// paint clock expired before every pass: code under test that commits a
// frame and waits for the paint pass to take it goes on.
#pragma once
#include <atomic>
#include <thread>

struct PaintRunner {
    PaintRunner();
    ~PaintRunner();
    PaintRunner(const PaintRunner&) = delete;
    PaintRunner& operator=(const PaintRunner&) = delete;
    std::atomic<bool> Stop{false};
    std::thread Thread;
};
