// Spawning the engine program with posix_spawn; its output goes to files.
#include "run_engine.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "test_game.h"

extern char** environ;

// Gives the program a scratch folder of its own for its output, its autoplay script and, unless
// the options name others, its working, runtime and data folders. FinishEngine must follow, as it
// reaps the child and removes that folder.
EngineProcess StartEngine(const EngineRunOptions& o)
{
    EngineProcess p;
    p.KillAfterS = o.KillAfterS;
    p.Started = std::chrono::steady_clock::now();
    std::string tmpl = (std::filesystem::temp_directory_path() / "vanu-run-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return p;
    p.Scratch = buf.data();
    std::string work = o.WorkDir.empty() ? p.Scratch : o.WorkDir;
    std::string runtimeDir = o.RuntimeDir.empty() ? p.Scratch + "/runtime" : o.RuntimeDir;
    std::string dataHome = o.DataHome.empty() ? p.Scratch + "/data" : o.DataHome;
    // The results are ignored because a folder named by the caller may exist already.
    mkdir(runtimeDir.c_str(), 0700);
    mkdir(dataHome.c_str(), 0700);

    std::vector<std::string> args = {o.Program};
    if (o.Headless) args.push_back("--headless");
    // UseAutoplay lets a test pass an empty script, which an empty string alone would leave out.
    if (!o.Autoplay.empty() || o.UseAutoplay) {
        std::string path = p.Scratch + "/autoplay.txt";
        WriteTextFile(path, o.Autoplay);
        args.push_back("--autoplay");
        args.push_back(path);
    }
    for (const std::string& a : o.Args) args.push_back(a);
    // argv points into the strings of args, so args must be complete by now: growing it could move
    // them.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // The inherited values are dropped first, so that each variable appears once, with the
        // value added below.
        if (!std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) || !std::strncmp(*e, "XDG_DATA_HOME=", 14)) continue;
        env.push_back(*e);
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    env.push_back("XDG_DATA_HOME=" + dataHome);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files rather than pipes, so the child cannot block on a full pipe while
    // nobody reads.
    posix_spawn_file_actions_addopen(&fa, 1, (p.Scratch + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (p.Scratch + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child changes folder before the program is executed, so a relative Program path counts
    // from work.
    posix_spawn_file_actions_addchdir_np(&fa, work.c_str());
    if (posix_spawn(&p.Pid, o.Program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) p.Pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return p;
}

EngineRun FinishEngine(EngineProcess& p)
{
    EngineRun result;
    if (p.Pid > 0) {
        // The time limit runs from this call, whereas WallSeconds counts from the start of the
        // process.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(p.KillAfterS);
        int status = 0;
        rusage usage{};
        for (;;) {
            pid_t r = wait4(p.Pid, &status, WNOHANG, &usage);
            if (r == p.Pid) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                result.TimedOut = true;
                kill(p.Pid, SIGKILL);
                // SIGKILL cannot be caught, so this blocking wait ends; it also reaps the child
                // and fills in its usage.
                wait4(p.Pid, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // User and system time are added: 0.70 s and 0.05 s give 0.75.
        result.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        result.PeakKb = usage.ru_maxrss;
        result.WallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - p.Started).count();
        // Status keeps its initial value when the child was killed by a signal or ran out of time.
        if (!result.TimedOut && WIFEXITED(status)) result.Status = WEXITSTATUS(status);
        // The id may be reused once the child is reaped, so a second call must not wait for it or
        // kill it.
        p.Pid = -1;
    }
    // The output is read before the folder goes. Clearing the name makes a repeated call return an
    // empty result.
    if (!p.Scratch.empty()) {
        result.Stdout = ReadTextFile(p.Scratch + "/stdout");
        result.Stderr = ReadTextFile(p.Scratch + "/stderr");
        std::error_code ec;
        std::filesystem::remove_all(p.Scratch, ec);
        p.Scratch.clear();
    }
    return result;
}

EngineRun RunEngine(const EngineRunOptions& options)
{
    EngineProcess p = StartEngine(options);
    return FinishEngine(p);
}

std::string ReadProcFile(const std::string& path)
{
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return text;
    char buf[4096];
    // Files in /proc report no useful size, so this reads until nothing more comes; an error also
    // ends it and keeps the text so far.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(fd);
    return text;
}

long long ProcessCpuNs(pid_t pid)
{
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    long long total = 0;
    // The first number in schedstat is the thread's time on a CPU in nanoseconds, and atoll stops
    // at the space after it. A thread that ends before its file is read adds 0, and threads
    // already gone are not counted.
    for (const auto& t : std::filesystem::directory_iterator(tasks, ec))
        total += std::atoll(ReadProcFile(t.path().string() + "/schedstat").c_str());
    return total;
}

double ProcessCoreShare(pid_t pid, unsigned ms)
{
    auto t0 = std::chrono::steady_clock::now();
    long long cpu0 = ProcessCpuNs(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    long long cpu1 = ProcessCpuNs(pid);
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    // 1.0 is one core kept busy: 250 ms of CPU time over 500 ms gives 0.5, and several busy
    // threads can exceed 1.
    return ns > 0 ? double(cpu1 - cpu0) / double(ns) : 0.0;
}

std::vector<std::string> MessageLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // A last line without a newline still counts. "message: hi" is kept as "hi", and lines
        // without the prefix are dropped.
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (line.rfind("message: ", 0) == 0) lines.push_back(line.substr(9));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}
