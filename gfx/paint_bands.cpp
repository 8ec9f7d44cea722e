// The band pool. A job is published in one record; the caller and every
// band thread claim its bands through one counter, so the caller draws
// whatever the pool has not taken and never waits on a thread that is slow
// to wake, only on bands already under way.
#include "paint_bands.h"

#include <mutex>
#include <thread>

#include "../shell/threads.h"

std::atomic<u32> PaintBands{1};
std::atomic<u32> BandMinPixels{kBandMinPixelsDefault};

namespace {

thread_local u32 t_BandsAllowed = 1;

struct BandJob {
    BandBody Body = nullptr;
    void* Context = nullptr;
    i32 Top = 0, Bottom = 0;
    u32 Count = 0;
    u8 Results[kMaxBands] = {};
};

// One job at a time: a second caller (another thread's blit) draws alone.
std::mutex g_JobLock;
BandJob g_Job;
// Open while the job's bands may be claimed; Inside counts the threads
// that look at the job, so that the caller reuses it only once they left.
std::atomic<u8> g_Open{0};
std::atomic<u32> g_Inside{0};
std::atomic<u32> g_Next{0};
std::atomic<u32> g_Done{0};
// Never destroyed: a band thread may still wait on it while the process
// ends (a condition variable's destruction waits for its waiters).
WorkerEvent& g_BandEvent = *new WorkerEvent;

// Spins this many polls for the next job of a frame before sleeping.
constexpr u32 kSpinPolls = 2000;

void RunBand(u32 k)
{
    BandJob& j = g_Job;
    j.Results[k] = j.Body(j.Context, BandRow(j.Top, j.Bottom, k, j.Count), BandRow(j.Top, j.Bottom, k + 1, j.Count));
    g_Done.fetch_add(1);
}

// Claims and draws bands of the open job; true when it found the job open.
bool HelpWithJob()
{
    g_Inside.fetch_add(1);
    bool open = g_Open.load() != 0;
    if (open) {
        u32 n = g_Job.Count;
        for (u32 k = g_Next.fetch_add(1); k < n; k = g_Next.fetch_add(1)) RunBand(k);
    }
    g_Inside.fetch_sub(1);
    return open;
}

inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

u32 PaintBandsForCores(u32 cores)
{
    if (cores < 1) return 1;
    return cores > kMaxPaintBands ? kMaxPaintBands : cores;
}

void PaintBandsSetup() { PaintBands = PaintBandsForCores(std::thread::hardware_concurrency()); }

void PaintBandThread()
{
    u64 seen = 0;
    while (!QuitThreads.load()) {
        bool worked = false;
        for (u32 i = 0; i < kSpinPolls && !QuitThreads.load(); ++i) {
            if (g_Open.load() && HelpWithJob()) {
                worked = true;
                break;
            }
            CpuPause();
        }
        if (!worked) WorkerWait(g_BandEvent, seen, 0);
    }
}

PaintBandScope::PaintBandScope() : Saved(t_BandsAllowed) { t_BandsAllowed = PaintBands.load(); }
PaintBandScope::~PaintBandScope() { t_BandsAllowed = Saved; }

u32 BandsFor(i32 top, i32 bottom, i64 width)
{
    u32 threads = t_BandsAllowed;
    if (threads <= 1 || bottom - top < 2 || width <= 0) return 1;
    u32 n = (threads > kMaxPaintBands ? kMaxPaintBands : threads) * kBandsPerThread;
    i64 rows = bottom - top;
    if (n > rows) n = u32(rows);
    u64 minPixels = BandMinPixels.load();
    u64 pixels = u64(rows) * u64(width);
    while (n > 1 && pixels / n < minPixels) --n;
    return n;
}

u8 RunBands(i32 top, i32 bottom, u32 n, BandBody body, void* context)
{
    if (n > kMaxBands) n = kMaxBands;
    std::unique_lock<std::mutex> lock(g_JobLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        u8 acc = 0;
        for (u32 k = 0; k < n; ++k) acc |= body(context, BandRow(top, bottom, k, n), BandRow(top, bottom, k + 1, n));
        return acc;
    }
    g_Job.Body = body;
    g_Job.Context = context;
    g_Job.Top = top;
    g_Job.Bottom = bottom;
    g_Job.Count = n;
    g_Next = 0;
    g_Done = 0;
    g_Open = 1;
    WorkerSignal(g_BandEvent);
    HelpWithJob();
    while (g_Done.load() < n) CpuPause();
    g_Open = 0;
    while (g_Inside.load() != 0) CpuPause();
    u8 acc = 0;
    for (u32 k = 0; k < n; ++k) acc |= g_Job.Results[k];
    return acc;
}
