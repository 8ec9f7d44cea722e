// The movie window over the game screen. The script commands set the file,
// the placement and the volume on the script thread; the window procedure
// opens and closes the window (requests 2000 and 2001) on the main thread
// while the asking thread waits. The window is open from its open request to
// its close request, whatever its file did; while it is open saving and
// loading are refused.
#pragma once
#include <atomic>
#include <mutex>
#include <string>

#include "../platform/plat_types.h"

struct MovieWndRec {
    std::mutex Lock;            // the path and the placement
    std::string MoviePath;      // the resolved file; empty when the name resolved to none
    Rect MovieRect;             // game-screen coordinates; empty: the movie's own size at the top left
    std::atomic<bool> Open{false};
    std::atomic<i32> MovieVolume{1000}; // kept across movies
};
extern MovieWndRec MovieWnd;

// The volume scale: MovieVolume / this is the sound's gain (clamped to 0..1).
constexpr i32 kMovieVolumeFull = 1000;

// Script thread.
void MovieWndSetFile(const std::string& path, const Rect* rect);
void MovieWndSetVolume(i32 volume);
// 526 while a movie plays, 525 when it stopped or none is open.
i32 MovieWndGetMode();
// Main thread. Open plays the file set last (a playing movie is replaced)
// and tells whether the window was closed before; false when the file is
// missing or does not decode (the window is open all the same, stopped).
bool MovieWndOpen(bool* wasClosed);
// Whether the window was open.
bool MovieWndClose();
// At the end of the run: stops the movie and its thread.
void MovieWndFree();
