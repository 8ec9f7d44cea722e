// The movie window over the player layer's movie player.
#include "movie_wnd.h"

#include <algorithm>

#include "../platform/plat_movie.h"

// Holds the movie's path, placement and volume until an open hands them to the platform player.
// Path and placement are guarded by Lock, while the open flag and the volume are atomics that can
// be read without it.
MovieWndRec MovieWnd;

namespace {

// A volume of 500 gives 0.5, and 1500 is clamped to 1.
f32 Gain(i32 volume) { return std::clamp(f32(volume) / f32(kMovieVolumeFull), 0.0f, 1.0f); }

} // namespace

void MovieWndSetFile(const std::string& path, const Rect* rect)
{
    std::lock_guard<std::mutex> lock(MovieWnd.Lock);
    MovieWnd.MoviePath = path;
    MovieWnd.MovieRect = rect ? *rect : Rect{};
}

void MovieWndSetVolume(i32 volume)
{
    MovieWnd.MovieVolume.store(volume);
    if (MovieWnd.Open.load()) PlatMovieSetGain(Gain(volume));
}

i32 MovieWndGetMode() { return MovieWnd.Open.load() ? PlatMovieMode() : kMovieModeStopped; }

bool MovieWndOpen(bool* wasClosed)
{
    std::string path;
    Rect place;
    {
        // Copies both values together, so that Lock is free again before the player is called.
        std::lock_guard<std::mutex> lock(MovieWnd.Lock);
        path = MovieWnd.MoviePath;
        place = MovieWnd.MovieRect;
    }
    *wasClosed = !MovieWnd.Open.exchange(true);
    if (path.empty()) {
        PlatMovieClose();
        return false;
    }
    return PlatMovieOpen(path, place, Gain(MovieWnd.MovieVolume.load()));
}

bool MovieWndClose()
{
    bool was = MovieWnd.Open.exchange(false);
    PlatMovieClose();
    std::lock_guard<std::mutex> lock(MovieWnd.Lock);
    MovieWnd.MoviePath.clear();
    return was;
}

void MovieWndFree() { PlatMovieClose(); }
