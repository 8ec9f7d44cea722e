// The movie player: one movie at a time over the game screen, decoded by
// FFmpeg on its own thread. Its frames are shown by their timestamps against
// the movie's sound (a stream of the mixer) or, without sound, against the
// platform clock; frames that are already late are dropped. Each new frame
// asks the main thread for a present; the game's back buffer is never drawn
// into: the presenters (and the screenshot) draw the shown frame over the
// picture at its placement, in game-screen coordinates.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "plat_types.h"

// The modes a movie window reports.
constexpr i32 kMovieModeStopped = 525, kMovieModePlaying = 526;

// A decoded frame: top-down rows of blue, green, red, Width * 3 bytes each.
struct PlatMovieFrame {
    u32 Width = 0, Height = 0;
    std::vector<u8> Bgr;
    u64 Serial = 0; // a new number for every frame shown
};

// Opens the file and starts it playing at the placement (an empty rectangle:
// the movie's own size at the top left). A movie that plays already is
// closed first. False, with nothing playing, when the file cannot be opened
// or holds nothing that decodes. gain is the sound's linear gain (0..1).
bool PlatMovieOpen(const std::string& path, Rect gamePlace, f32 gain);
// Stops the movie, ends its thread and frees it; nothing when none is open.
// Any thread.
void PlatMovieClose();
// kMovieModePlaying until the last frame's time has passed and the sound has
// ended; kMovieModeStopped after that and without a movie.
i32 PlatMovieMode();
void PlatMovieSetGain(f32 gain);
// Called on the movie's thread once PlatMovieMode has turned to stopped by
// itself or by a close (null: nothing is called); set once at start-up by
// the layer that waits for the end.
void PlatMovieSetEndSignal(void (*signal)());

// The movie library's own log: dropped, or, shown (debug mode), each line
// written to standard error as "vanu: movie: TEXT". Start-up sets it once,
// before any movie is opened.
void PlatMovieShowLibraryLog(bool shown);

// The frame shown now and its placement; null when no movie is open.
std::shared_ptr<const PlatMovieFrame> PlatMovieShownFrame(Rect* gamePlace);
// The decode thread's side: shows a frame (null clears the picture) and asks
// for a present.
void PlatMovieShow(std::shared_ptr<const PlatMovieFrame> frame, Rect gamePlace);

// Counts of the open (or last) movie, for the benchmark.
struct PlatMovieStats {
    u32 FramesShown = 0, FramesDropped = 0;
};
PlatMovieStats PlatMovieCurrentStats();

// Draws the shown frame, scaled to its placement, into a picture of
// bottom-up rows of blue, green, red (the game's back buffer layout).
void PlatMovieDrawInto(u8* rows, u32 width, u32 height, u32 stride);

// Test tooling: writes a movie of solid-colour frames (one colour per
// second, 0xRRGGBB, in turn) with a sine tone of toneHz (0: no sound track),
// MPEG-4 video and 16-bit PCM sound in an AVI file. False when it fails.
struct PlatMovieSpec {
    u32 Width = 160, Height = 120, Fps = 10;
    f64 Seconds = 1.0;
    std::vector<u32> Colours{0xFF0000};
    f64 ToneHz = 440;
};
bool PlatWriteTestMovie(const std::string& path, const PlatMovieSpec& movie);
