// The band pool. A job is published in one record; the caller and every
// band thread claim its bands through one counter, so the caller draws
// whatever the pool has not taken and never waits on a thread that is slow
// to wake, only on bands already under way.
#include "paint_bands.h"

#include <mutex>
#include <thread>

#include "../platform/plat_thread.h"
#include "../base/threads.h"

std::atomic<u32> PaintBands{1};
std::atomic<u32> BandMinPixels{kBandMinPixelsDefault};

namespace {

thread_local u32 t_BandsAllowed = 1;

// A job's record. Two records take turns, so that a thread still reading
// the last job's record never meets the next one's half written; fields are
// atomics, read before a claim that the job's generation validates.
struct BandJob {
    std::atomic<BandBody> Body{nullptr};
    std::atomic<void*> Context{nullptr};
    std::atomic<i32> Top{0}, Bottom{0};
    std::atomic<u32> Count{0};
};

// One job at a time: a second caller (another thread's blit) draws alone.
std::mutex g_JobLock;
BandJob g_Jobs[2];
// The job's generation (high half) and its next unclaimed band (low half):
// a band is claimed by raising the low half while the generation holds, so
// a thread late for a job claims nothing of the next one, and the caller
// never waits for a thread that only looked.
std::atomic<u64> g_State{0};
std::atomic<u32> g_Done{0};
// Band threads that have stopped spinning and may sleep on the event: a job
// signals it only then (a thread counts itself before its last look for a
// job, so the job is either seen or signalled).
std::atomic<u32> g_Sleepers{0};
u8 g_Results[kMaxBands];
// Never destroyed: a band thread may still wait on it while the process
// ends (a condition variable's destruction waits for its waiters).
WorkerEvent& g_BandEvent = *new WorkerEvent;

// Spins this many polls (some microseconds) for the next blit of a frame
// before sleeping; longer spins take the processor from the paint thread
// on a busy machine.
constexpr u32 kSpinPolls = 200;

// Claims and draws bands of the current job until none is left; true when
// it drew one.
bool HelpWithJob()
{
    bool worked = false;
    for (;;) {
        u64 state = g_State.load();
        const BandJob& j = g_Jobs[(state >> 32) & 1];
        BandBody body = j.Body.load();
        void* context = j.Context.load();
        i32 top = j.Top.load(), bottom = j.Bottom.load();
        u32 n = j.Count.load(), k = u32(state);
        if (k >= n) return worked;
        if (!g_State.compare_exchange_weak(state, state + 1)) continue;
        g_Results[k] = body(context, BandRow(top, bottom, k, n), BandRow(top, bottom, k + 1, n));
        g_Done.fetch_add(1);
        worked = true;
    }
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
    // The paint thread's own priority: a blit waits on its slowest band.
    PlatSetThreadPriority(PlatPriority::TimeCritical);
    u64 seen = 0;
    while (!QuitThreads.load()) {
        bool worked = false;
        for (u32 i = 0; i < kSpinPolls && !worked && !QuitThreads.load(); ++i) {
            worked = HelpWithJob();
            CpuPause();
        }
        if (worked) continue;
        g_Sleepers.fetch_add(1);
        if (!HelpWithJob()) WorkerWait(g_BandEvent, seen, 0);
        g_Sleepers.fetch_sub(1);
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
    u64 gen = (g_State.load() >> 32) + 1;
    BandJob& j = g_Jobs[gen & 1];
    j.Body = body;
    j.Context = context;
    j.Top = top;
    j.Bottom = bottom;
    j.Count = n;
    g_Done = 0;
    g_State = gen << 32;
    if (g_Sleepers.load()) WorkerSignal(g_BandEvent);
    HelpWithJob();
    while (g_Done.load() < n) CpuPause();
    u8 acc = 0;
    for (u32 k = 0; k < n; ++k) acc |= g_Results[k];
    return acc;
}
