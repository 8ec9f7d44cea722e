// The player layer's readers: every WAV layout we play decoded to the same
// samples, the files we refuse, Ogg Vorbis tones from the tone writer, pack
// ranges, and the level curve.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/audio/audio_decode.h"
#include "platform/plat_audio.h"
#include "tests/support/test_game.h"
#include "tone_tools.h"

namespace {

// Stores the low byte first, as WAV wants, and drops all above bit 15, so a negative sample cast
// through u16 keeps its two's complement bits.
void Put16(std::vector<u8>& b, u32 v)
{
    b.push_back(u8(v));
    b.push_back(u8(v >> 8));
}
void Put32(std::vector<u8>& b, u32 v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Tag(std::vector<u8>& b, const char* t)
{
    for (int i = 0; i < 4; ++i) b.push_back(u8(t[i]));
}

// The defaults make a valid mono 16-bit PCM file. The tests fill this by position, as in {1, 1,
// 16, 8000, false, 0, 2}, so the order of the fields must stay.
struct WavLayout {
    u16 Format = 1, Channels = 1, Bits = 16;
    u32 Rate = 8000;
    bool Extensible = false;
    i32 BlockAlignDelta = 0;
    i64 DataLenDelta = 0; // declared data length minus the bytes present
    bool ListChunkFirst = false;
};

// A WAV file holding the samples (each in -1..1) in the layout.
std::vector<u8> MakeWav(const WavLayout& w, const std::vector<f64>& samples)
{
    std::vector<u8> data;
    for (f64 s : samples) {
        // Float layouts are moved up by 100 so that 32-bit float (132) and 32-bit integer (32) get
        // separate cases. A width without a case, such as 12, writes no sample bytes at all.
        switch (w.Format == 3 ? w.Bits + 100 : w.Bits) {
        // 8-bit WAV is unsigned around 128: 0.5 becomes 64 + 128 = 192, and silence is 128.
        case 8: data.push_back(u8(std::lround(s * 127) + 128)); break;
        case 16: Put16(data, u16(i16(std::lround(s * 32767)))); break;
        case 24: {
            // Only the low three bytes are kept: -0.5 rounds to -4194304 and is stored as 00 00
            // C0.
            i32 v = i32(std::lround(s * 8388607));
            data.push_back(u8(v));
            data.push_back(u8(v >> 8));
            data.push_back(u8(v >> 16));
            break;
        }
        case 32: Put32(data, u32(i32(std::llround(s * 2147483647.0)))); break;
        case 132: {
            f32 f = f32(s);
            u32 u;
            std::memcpy(&u, &f, 4);
            Put32(data, u);
            break;
        }
        case 164: {
            u64 u;
            std::memcpy(&u, &s, 8);
            Put32(data, u32(u));
            Put32(data, u32(u >> 32));
            break;
        }
        }
    }
    std::vector<u8> b;
    Tag(b, "RIFF");
    // The RIFF size stays 0 even in the files that must open, so the reader may not insist on it.
    Put32(b, 0);
    Tag(b, "WAVE");
    if (w.ListChunkFirst) {
        Tag(b, "LIST");
        // The declared length leaves out the pad byte: three are declared, four written. A reader
        // that skips just three looks for "fmt " one byte early.
        Put32(b, 3);
        b.insert(b.end(), {'a', 'b', 'c', 0}); // odd length, padded
    }
    Tag(b, "fmt ");
    // The extensible form adds 24 bytes to the 16: a size word, then the 22 bytes it counts (valid
    // bits 2, channel mask 4, sub-format 16).
    Put32(b, w.Extensible ? 40 : 16);
    Put16(b, w.Extensible ? 0xFFFE : w.Format);
    Put16(b, w.Channels);
    Put32(b, w.Rate);
    // Bytes per frame, 4 for 16-bit stereo. A delta spoils the byte rate below as well, as that is
    // worked out from this value.
    u16 align = u16(w.Channels * (w.Bits / 8) + w.BlockAlignDelta);
    Put32(b, w.Rate * align);
    Put16(b, align);
    Put16(b, w.Bits);
    if (w.Extensible) {
        Put16(b, 22);
        Put16(b, w.Bits);
        Put32(b, 3);
        Put16(b, w.Format); // the sub-format's first word
        for (int i = 0; i < 14; ++i) b.push_back(0);
    }
    Tag(b, "data");
    // With a delta of 2, two 16-bit samples are declared as 6 bytes while 4 follow.
    Put32(b, u32(i64(data.size()) + w.DataLenDelta));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Copies the bytes into the reader, so a temporary may be passed. The result is null when the file
// is refused.
std::unique_ptr<AudioDecoder> FromMemory(const std::vector<u8>& bytes)
{
    auto b = std::make_unique<AudioBytes>();
    b->InMemory = true;
    b->Mem = bytes;
    b->Size = bytes.size();
    return OpenAudioDecoder(std::move(b));
}

// Read counts in frames and gives two floats for each, for mono too, so 256 frames need 512
// floats. A return of 0 ends the loop.
std::vector<f32> DecodeAll(AudioDecoder& d)
{
    std::vector<f32> out, chunk(2 * 256);
    while (size_t n = d.Read(chunk.data(), 256)) out.insert(out.end(), chunk.begin(), chunk.begin() + 2 * n);
    return out;
}

TEST(AudioWav, EveryLayoutGivesTheSameSamples)
{
    const std::vector<f64> mono = {0.0, 0.5, -0.5, 0.25};
    struct Case {
        const char* Name;
        WavLayout Layout;
        // Follows the coarseness of the layout: one 8-bit step is about 0.008, one 16-bit step
        // about 0.00003.
        f32 Tolerance;
    } cases[] = {
        {"8-bit", {1, 1, 8}, 1.0f / 100},       {"16-bit", {1, 1, 16}, 1e-4f},
        {"24-bit", {1, 1, 24}, 1e-6f},          {"32-bit", {1, 1, 32}, 1e-6f},
        {"float", {3, 1, 32}, 1e-7f},           {"double", {3, 1, 64}, 1e-7f},
        {"stereo", {1, 2, 16}, 1e-4f},          {"extensible float", {3, 1, 32, 8000, true}, 1e-7f},
        {"chunk before fmt", {1, 1, 16, 8000, false, 0, 0, true}, 1e-4f},
    };
    for (const Case& c : cases) {
        // Stereo carries the negated sample on the right, so swapped or merged sides would fail
        // the check.
        std::vector<f64> samples;
        for (f64 s : mono)
            for (u16 ch = 0; ch < c.Layout.Channels; ++ch) samples.push_back(ch ? -s : s);
        auto d = FromMemory(MakeWav(c.Layout, samples));
        ASSERT_TRUE(d) << c.Name;
        EXPECT_EQ(d->Rate, 8000u) << c.Name;
        std::vector<f32> out = DecodeAll(*d);
        ASSERT_EQ(out.size(), mono.size() * 2) << c.Name;
        for (size_t i = 0; i < mono.size(); ++i) {
            EXPECT_NEAR(out[2 * i], mono[i], c.Tolerance) << c.Name << " frame " << i;
            // Mono plays on both sides.
            EXPECT_NEAR(out[2 * i + 1], c.Layout.Channels == 2 ? -mono[i] : mono[i], c.Tolerance) << c.Name;
        }
        // The decoder stands at its end here; after a rewind it must give the full length again.
        ASSERT_TRUE(d->Rewind());
        EXPECT_EQ(DecodeAll(*d).size(), mono.size() * 2) << c.Name;
    }
}

TEST(AudioWav, RefusedFiles)
{
    const std::vector<f64> s = {0.1, 0.2};
    // Each file has one reason to be refused. The A-law bytes, for one, are those of a valid 8-bit
    // file but for the format tag.
    struct Case {
        const char* Name;
        std::vector<u8> Bytes;
    } cases[] = {
        {"truncated data", MakeWav({1, 1, 16, 8000, false, 0, 2}, s)},
        {"12-bit", MakeWav({1, 1, 12}, s)},
        {"three channels", MakeWav({1, 3, 16}, {0.1, 0.2, 0.3})},
        {"A-law", MakeWav({6, 1, 8}, s)},
        {"bad block align", MakeWav({1, 1, 16, 8000, false, 2}, s)},
        {"rate 0", MakeWav({1, 1, 16, 0}, s)},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"empty", {}},
        {"header only", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    for (const Case& c : cases) EXPECT_FALSE(FromMemory(c.Bytes)) << c.Name;
    // No data chunk before the end, or data before fmt.
    std::vector<u8> good = MakeWav({}, s);
    // 36 bytes are the 12 of the RIFF header and the 24 of the fmt chunk, so the cut falls right
    // before the data tag.
    EXPECT_FALSE(FromMemory(std::vector<u8>(good.begin(), good.begin() + 36))) << "cut before data";
}

TEST(AudioOgg, ToneWriterTonesDecode)
{
    for (u16 channels : {1, 2}) {
        ToneSpec t;
        t.Seconds = 0.25f;
        t.Channels = channels;
        t.Rate = 22050;
        t.Amplitude = 0.5f;
        std::vector<u8> ogg;
        ASSERT_TRUE(BuildTone(t, true, ogg));
        auto d = FromMemory(ogg);
        ASSERT_TRUE(d) << channels;
        EXPECT_EQ(d->Rate, 22050u);
        std::vector<f32> out = DecodeAll(*d);
        // Halved because mono also comes out as two floats a frame; about 5512 frames are due.
        EXPECT_NEAR(f64(out.size()) / 2, 0.25 * 22050, 64) << channels;
        f32 peak = 0;
        for (f32 v : out) peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, 0.5f, 0.05f) << channels;
        // A stream cut inside its headers is no stream.
        EXPECT_FALSE(FromMemory(std::vector<u8>(ogg.begin(), ogg.begin() + 60))) << channels;
    }
}

TEST(AudioPlayer, RangesOfAFile)
{
    TempDir dir;
    std::vector<u8> wav = MakeWav({}, {0.1, 0.2, 0.3});
    // Filler on both sides puts the member at offset 100 and ends it before the pack does, so both
    // offset and size must be honoured.
    std::vector<u8> pack(100, 0xEE);
    pack.insert(pack.end(), wav.begin(), wav.end());
    pack.resize(pack.size() + 50, 0xEE);
    WriteBytesFile(dir / "pack.dat", pack);
    WriteBytesFile(dir / "loose.wav", wav);
    struct Case {
        const char* Name;
        const char* File;
        // 0, 0 takes the whole file. The size of the whole pack counted from offset 100 overruns
        // the end by 100 bytes, and offset 99 starts on a filler byte instead of the RIFF tag.
        u32 Offset, Size;
        bool Plays;
    } cases[] = {
        {"whole file", "loose.wav", 0, 0, true},
        {"pack member", "pack.dat", 100, u32(wav.size()), true},
        {"range past the end", "pack.dat", 100, u32(pack.size()), false},
        {"range off the member", "pack.dat", 99, u32(wav.size()), false},
        {"missing file", "none.wav", 0, 0, false},
    };
    for (const Case& c : cases) {
        PlatAudioPlayer* p = PlatAudioCreate(dir / c.File, c.Offset, c.Size);
        EXPECT_EQ(p != nullptr, c.Plays) << c.Name;
        if (p) {
            EXPECT_TRUE(PlatAudioIsPlaying(p)) << c.Name; // from creation on
            PlatAudioRelease(p);
        }
    }
}

TEST(AudioLevel, CurveInDecibels)
{
    struct Case {
        // Half a decibel per level below 100: level 80 is 20 levels down, so -10 dB, a gain of
        // about 0.316.
        f32 Level, Db;
    } cases[] = {{100, 0}, {80, -10}, {20, -40}, {50, -25}, {1, -49.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(20 * std::log10(PlatAudioLevelGain(c.Level)), c.Db, 1e-3) << c.Level;
    // The curve alone would leave -50 dB at level 0; the gain must be exactly zero there and
    // below, and stay at 1 above level 100.
    EXPECT_EQ(PlatAudioLevelGain(0), 0.0f);
    EXPECT_EQ(PlatAudioLevelGain(-3), 0.0f);
    EXPECT_EQ(PlatAudioLevelGain(150), 1.0f);
}

} // namespace
