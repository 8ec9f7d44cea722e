// Movies: a 1280 x 720, 30 fps movie with its sound track played in real
// time through the movie player (the sound into the null device). Counters:
// the CPU time the process spent per second of movie (CoreShare, a share of
// one core) and the frames the player dropped. The target is under 0.3 of a
// core and none dropped.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "platform/plat_audio.h"
#include "platform/plat_clock.h"
#include "platform/plat_movie.h"
#include "tests/support/test_game.h"

namespace {

constexpr f64 kMovieSeconds = 4;

f64 CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return f64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + f64(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void PlayMovie720p30(benchmark::State& state)
{
    TempDir dir;
    PlatMovieSpec movie;
    movie.Width = 1280;
    movie.Height = 720;
    movie.Fps = 30;
    movie.Seconds = kMovieSeconds;
    movie.Colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    movie.ToneHz = 440;
    std::string path = dir / "movie.avi";
    if (!PlatWriteTestMovie(path, movie)) {
        state.SkipWithError("the movie cannot be written");
        return;
    }
    bool audio = PlatAudioInit(true);
    f64 cpu = 0, played = 0;
    u32 dropped = 0, shown = 0;
    for (auto _ : state) {
        f64 cpuStart = CpuSeconds();
        u64 start = PlatRealMs();
        if (!PlatMovieOpen(path, Rect{}, 1.0f)) {
            state.SkipWithError("the movie does not open");
            break;
        }
        while (PlatMovieMode() == kMovieModePlaying) PlatSleepMs(5);
        PlatMovieStats s = PlatMovieCurrentStats();
        PlatMovieClose();
        played += f64(PlatRealMs() - start) / 1000.0;
        cpu += CpuSeconds() - cpuStart;
        dropped += s.FramesDropped;
        shown += s.FramesShown;
    }
    if (audio) PlatAudioShutdown();
    state.counters["CoreShare"] = played > 0 ? cpu / played : 0;
    state.counters["FramesDropped"] = dropped;
    state.counters["FramesShown"] = shown;
}
BENCHMARK(PlayMovie720p30)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
