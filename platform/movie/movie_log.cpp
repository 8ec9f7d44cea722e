// The movie library's own log, routed through the engine: dropped, or in
// debug mode written to standard error line by line beside the engine's
// other diagnostics. A damaged movie makes the library say a great deal
// that a player should never see.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "../plat_movie.h"

namespace {

std::atomic<bool> g_Shown{false};
std::once_flag g_Routed;

constexpr const char* kLinePrefix = "vanu: movie: ";

// The library hands a line over in pieces: each thread gathers its own
// until the line break, and the whole line is written at once.
void LibraryLog(void* context, int level, const char* format, va_list args)
{
    if (!g_Shown.load(std::memory_order_relaxed) || level > av_log_get_level()) return;
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char piece[1024];
    av_log_format_line2(context, level, format, args, piece, sizeof piece, &printPrefix);
    pending += piece;
    if (pending.empty() || pending.back() != '\n') return;
    std::string line = kLinePrefix + pending;
    pending.clear();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void PlatMovieShowLibraryLog(bool shown)
{
    g_Shown = shown;
    std::call_once(g_Routed, [] { av_log_set_callback(LibraryLog); });
}
