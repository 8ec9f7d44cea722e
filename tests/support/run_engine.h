// Runs the engine program as a player would start it, headless, and collects
// what it printed and how it ended.
#pragma once
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct EngineRun {
    int Status = -1; // exit status, or -1 when it did not end by itself
    bool TimedOut = false;
    std::string Stderr;
    std::string Stdout;
    double CpuSeconds = 0;  // user and system time of the run
    double WallSeconds = 0;
    long PeakKb = 0;        // the largest resident size the run reached, in KiB
};

struct EngineRunOptions {
    std::string Program = VANU_BINARY; // the engine, or one of the tools
    bool Headless = true;              // pass --headless before Args
    std::vector<std::string> Args; // after the program name and --headless
    std::string Autoplay;          // autoplay file text ("" for none)
    bool UseAutoplay = false;      // pass the autoplay file even when it is empty
    std::string WorkDir;           // current folder of the run (a temp folder if empty)
    unsigned KillAfterS = 60;      // the test's own bound
    // Each run gets its own runtime and data folders unless these are given.
    std::string RuntimeDir;
    std::string DataHome;
};

// A run in progress.
struct EngineProcess {
    pid_t Pid = -1;
    std::string Scratch; // holds the output files; removed by FinishEngine
    unsigned KillAfterS = 60;
    std::chrono::steady_clock::time_point Started;
};

EngineProcess StartEngine(const EngineRunOptions& options);
EngineRun FinishEngine(EngineProcess& process);
EngineRun RunEngine(const EngineRunOptions& options);

// A file of /proc (whose size reads as 0), read to its end; "" when missing.
std::string ReadProcFile(const std::string& path);
// Nanoseconds on a processor of the threads the process has now (a thread
// that has ended no longer counts).
long long ProcessCpuNs(pid_t pid);
// The processor time the process uses over the next ms milliseconds, in
// cores (1.0: one core busy all the time); sampled from ProcessCpuNs.
double ProcessCoreShare(pid_t pid, unsigned ms);

// Lines of stderr that begin with "message: ", without that prefix.
std::vector<std::string> MessageLines(const std::string& stderrText);
