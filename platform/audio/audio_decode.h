// The decoders of the player layer: RIFF WAV through our own reader and Ogg
// Vorbis through libvorbisfile, both over a byte range of a file or of
// memory. A decoder gives interleaved stereo f32 frames at the source's rate.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "../plat_file.h"
#include "../plat_types.h"

// A byte range of a file (kept open) or of memory the source owns.
struct AudioBytes {
    PlatFileHandle File;
    std::vector<u8> Mem;
    bool InMemory = false;
    u64 Base = 0; // the range's start in the file
    u64 Size = 0;
    ~AudioBytes();
    // Reads exactly n bytes at off within the range; false past its end.
    bool ReadAt(u64 off, void* out, size_t n) const;
};

// Opens the range: offset 0 and size 0 is the whole file. False when the
// file cannot be opened or the range reaches past its end.
bool OpenAudioBytes(const std::string& path, u32 offset, u32 size, AudioBytes& out);

// The WAV header as our reader understood it.
struct WavFormat {
    u16 Channels = 0;      // 1 or 2
    u32 Rate = 0;
    u16 Bits = 0;          // 8, 16, 24 or 32 (integer) or 32, 64 (float)
    bool Float = false;
    u64 DataOffset = 0;    // within the range
    u64 DataFrames = 0;
};
// Reads the chunks up to the data chunk; false for anything we do not play
// or a data chunk that reaches past the range.
bool ReadWavHeader(const AudioBytes& bytes, WavFormat& out);

struct AudioDecoder {
    virtual ~AudioDecoder() = default;
    // Up to frames stereo frames into out; 0 at the end (or on a decode error).
    virtual size_t Read(f32* out, size_t frames) = 0;
    // Back to the first frame; false when that fails.
    virtual bool Rewind() = 0;
    u32 Rate = 0;
};

// The decoder for the bytes, by their format; null when they are not a
// whole header of a format we play. The decoder takes the bytes.
std::unique_ptr<AudioDecoder> OpenAudioDecoder(std::unique_ptr<AudioBytes> bytes);

// A player over a decoder the caller made (a movie's sound track): as
// PlatAudioCreate, null for a null decoder or when every slot is taken.
struct PlatAudioPlayer;
PlatAudioPlayer* PlatAudioCreateFromDecoder(std::unique_ptr<AudioDecoder> dec);

// Test tooling: the RIFF WAV bytes of 16-bit interleaved samples.
void BuildWav16(const std::vector<i16>& samples, u16 channels, u32 rate, std::vector<u8>& out);
