// The tone writer.
#include "tone_tools.h"

#include <cmath>

#include "platform/audio/audio_decode.h"
#include "platform/plat_audio.h"
#include "platform/plat_file.h"

// Computes a sine as interleaved floats, encodes it in memory as 16-bit WAV or Ogg Vorbis, and
// opens the output path only after encoding succeeds.
std::vector<f32> ToneSamples(const ToneSpec& t)
{
    size_t frames = size_t(f64(t.Seconds) * t.Rate);
    std::vector<f32> out(frames * t.Channels);
    for (size_t f = 0; f < frames; ++f) {
        f32 v = t.Amplitude * f32(std::sin(2.0 * M_PI * t.Frequency * f64(f) / t.Rate));
        for (u16 c = 0; c < t.Channels; ++c) out[f * t.Channels + c] = v;
    }
    return out;
}

bool BuildTone(const ToneSpec& t, bool ogg, std::vector<u8>& out)
{
    std::vector<f32> s = ToneSamples(t);
    if (ogg) return PlatAudioEncodeOgg(s, t.Channels, t.Rate, out);
    std::vector<i16> pcm(s.size());
    // Rounds to nearest, so 0.5 becomes 16384; samples must stay within -1 to 1 to fit i16.
    for (size_t i = 0; i < s.size(); ++i) pcm[i] = i16(std::lround(s[i] * 32767.0f));
    BuildWav16(pcm, t.Channels, t.Rate, out);
    return true;
}

bool WriteTone(const ToneSpec& t, const std::string& path)
{
    // The size test keeps the subtraction from wrapping; case matters, so "a.OGG" is written as
    // WAV.
    bool ogg = path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
    std::vector<u8> bytes;
    return BuildTone(t, ogg, bytes) && PlatWriteFileSafe(path, bytes.data(), bytes.size(), false);
}
