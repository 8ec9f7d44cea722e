// xdg-open through posix_spawn, reaped by a small detached thread.
#include "plat_spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "plat_driver.h"

// Starts xdg-open for a file or address, or records the request in a list when no driver or the
// headless one is current. Each access to that list takes its lock, and readers get a copy. Disc
// roots are found separately, by listing the folders under a few mount parents at the moment of
// the call.
extern char** environ;

namespace {

std::mutex g_OpenedLock;
std::vector<std::string> g_Opened;

bool Headless()
{
    const PlatVideoDriver* d = PlatCurrentDriver();
    return !d || d == PlatHeadlessDriver();
}

} // namespace

bool PlatOpenExternal(const std::string& argUtf8, const std::string& workDir)
{
    if (Headless()) {
        std::fprintf(stderr, "open: %s\n", argUtf8.c_str());
        std::fflush(stderr);
        std::lock_guard<std::mutex> lock(g_OpenedLock);
        g_Opened.push_back(argUtf8);
        return true;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The change of folder happens in the child alone; the engine's working directory, which its
    // threads share, stays put.
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(argUtf8.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // The pid is copied because the thread outlives this call; without the wait the child would
    // stay a zombie. Its exit status is dropped, so true means started, not opened.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

std::vector<std::string> PlatOpenedExternals()
{
    std::lock_guard<std::mutex> lock(g_OpenedLock);
    return g_Opened;
}

void PlatClearOpenedExternals()
{
    std::lock_guard<std::mutex> lock(g_OpenedLock);
    g_Opened.clear();
}

std::vector<std::string>* PlatDiscRootsOverride = nullptr;

std::vector<std::string> PlatDiscRoots()
{
    if (PlatDiscRootsOverride) return *PlatDiscRootsOverride;
    namespace fs = std::filesystem;
    std::vector<std::string> parents;
    if (const char* user = std::getenv("USER"); user && *user) {
        parents.push_back(std::string("/media/") + user);
        parents.push_back(std::string("/run/media/") + user);
    }
    parents.push_back("/mnt");
    std::vector<std::string> roots;
    for (const std::string& parent : parents) {
        std::error_code ec;
        // A missing or unreadable parent sets ec instead of throwing, and adds no roots.
        for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec)) roots.push_back(it->path().string());
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}
