// Our player layer: sound players over our own mixer, one audio device (SDL,
// or the null device that pulls the mixer's output on the platform clock).
// A player is made from a path and a byte range, its format read from its
// bytes (Ogg Vorbis, RIFF WAV); it is silent until PlatAudioPlay, and
// PlatAudioIsPlaying is true from creation until it ended or was stopped.
// Decoding runs ahead on the layer's own thread, never in the device
// callback, which takes no lock and waits on nothing.
#pragma once
#include <string>
#include <vector>

#include "plat_types.h"

constexpr u32 kAudioRate = 44100;        // the mixer's rate; stereo f32 frames
constexpr u32 kAudioRepeatEndless = 0xFFFFFFFFu;

// Level v in (0, 100] plays at -0.5 * (100 - v) dB; 0 and below is silence.
f32 PlatAudioLevelGain(f32 level);

// Opens the device of the current backend (the null device when it has none,
// or when a real device cannot be opened and nullOnFail is set) and starts
// the decoding thread. False when no device opened.
bool PlatAudioInit(bool nullOnFail = false);
// Closes the device, ends the decoding thread and frees every player.
void PlatAudioShutdown();
bool PlatAudioStarted();

struct PlatAudioPlayer;
// The whole file for offset 0 and size 0, else the size bytes at offset.
// Null for a file that cannot be read, a range past its end, or data that
// is not a whole WAV or Ogg Vorbis header of a format we play.
PlatAudioPlayer* PlatAudioCreate(const std::string& path, u32 offset, u32 size);
// The same from bytes in memory (copied).
PlatAudioPlayer* PlatAudioCreateFromMemory(const u8* data, size_t size);
// Repeat n plays the sound n + 1 times; kAudioRepeatEndless never ends.
void PlatAudioPlay(PlatAudioPlayer* player, u32 repeat);
void PlatAudioStop(PlatAudioPlayer* player);
// A level of 0 to 100, reached within 5 ms; also before Play.
void PlatAudioSetVolume(PlatAudioPlayer* player, f32 level);
bool PlatAudioIsPlaying(PlatAudioPlayer* player);
// Called (on the device's thread or the stopper's) each time a player stops
// playing, right after PlatAudioIsPlaying turned false; null for none.
void PlatAudioSetEndSignal(void (*signal)());
// A linear gain (clamped to 0..1) in place of a level, as SetVolume reaches it.
void PlatAudioSetGain(PlatAudioPlayer* player, f32 gain);
// The frames the device has taken of the player so far (its play position).
u64 PlatAudioFramesPlayed(PlatAudioPlayer* player);
// Frees the player once the device callback has let go of it.
void PlatAudioRelease(PlatAudioPlayer* player);

// The device callback's pull: fills frames stereo f32 frames.
using PlatAudioPull = void (*)(f32* out, u32 frames);
// The device was lost: the null device takes over (any thread).
void PlatAudioDeviceLost();

// Test tooling: keeps what the mixer gives the device (at most 60 s), and
// writes what came since the previous write (or the start) as a 16-bit
// stereo WAV file. False when capturing is off or the file cannot be written.
void PlatAudioEnableCapture();
bool PlatAudioWriteCapture(const std::string& path);
// The captured samples since the previous take, 16-bit interleaved stereo.
void PlatAudioTakeCapture(std::vector<i16>& out);

// Test tooling: Ogg Vorbis bytes of interleaved f32 samples.
bool PlatAudioEncodeOgg(const std::vector<f32>& samples, u16 channels, u32 rate, std::vector<u8>& out);
// Benchmark tooling, without a device: decodes what the players need and
// mixes frames stereo frames into out, on the caller's thread.
void PlatAudioMixNow(f32* out, u32 frames);
