// The tone writer: sine tones as RIFF WAV (16-bit) or Ogg Vorbis files, for
// the sound tests and the demo.
#pragma once
#include <string>
#include <vector>

#include "platform/plat_types.h"

struct ToneSpec {
    f32 Frequency = 440.0f;
    f32 Seconds = 1.0f;
    u32 Rate = 44100;
    u16 Channels = 2;
    f32 Amplitude = 0.5f; // of full scale
};

// Interleaved samples of the tone.
std::vector<f32> ToneSamples(const ToneSpec& tone);
// The file's bytes: WAV for ogg false, else Ogg Vorbis.
bool BuildTone(const ToneSpec& tone, bool ogg, std::vector<u8>& out);
// Writes the file, its format by its extension (.ogg, else WAV).
bool WriteTone(const ToneSpec& tone, const std::string& path);
