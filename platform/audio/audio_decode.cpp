// The WAV reader and the Ogg Vorbis decoder.
#include "audio_decode.h"

#include <cstring>
#include <vorbis/vorbisfile.h>

namespace {

constexpr u16 kWavPcm = 1;
constexpr u16 kWavFloat = 3;
constexpr u16 kWavExtensible = 0xFFFE;
// Both openers apply this ceiling: WAV in ReadWavHeader, Ogg in OpenOgg.
constexpr u32 kWavMaxRate = 768000;
constexpr size_t kWavFmtMin = 16;
constexpr size_t kWavExtensibleFmt = 40;
constexpr size_t kWavSubFormatAt = 24;

// Built byte by byte, so neither the alignment of p nor the host's byte order matters.
u32 Le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 Le16(const u8* p) { return u16(p[0] | p[1] << 8); }

// Streams the data chunk as stereo f32 frames. Fmt must have passed ReadWavHeader, which admits
// only one or two channels and the sample widths that Sample handles.
struct WavDecoder : AudioDecoder {
    std::unique_ptr<AudioBytes> Bytes;
    WavFormat Fmt;
    u64 Pos = 0; // frames
    std::vector<u8> Buf;

    size_t Read(f32* out, size_t frames) override
    {
        // Pos never passes DataFrames, so this cannot wrap. The last read is cut short, and later
        // ones return 0 until Rewind.
        u64 left = Fmt.DataFrames - Pos;
        if (frames > left) frames = size_t(left);
        if (frames == 0) return 0;
        size_t frameBytes = size_t(Fmt.Channels) * (Fmt.Bits / 8);
        Buf.resize(frames * frameBytes);
        // Pos counts frames, not bytes: in 16-bit stereo a frame is 4 bytes, so Pos 100 reads from
        // DataOffset + 400. A failed read returns 0 and leaves Pos where it was.
        if (!Bytes->ReadAt(Fmt.DataOffset + Pos * frameBytes, Buf.data(), Buf.size())) return 0;
        const u8* p = Buf.data();
        size_t sampleBytes = Fmt.Bits / 8;
        for (size_t f = 0; f < frames; ++f) {
            f32 s[2] = {0, 0};
            for (u16 c = 0; c < Fmt.Channels; ++c, p += sampleBytes) s[c] = Sample(p);
            out[2 * f] = s[0];
            // Mono is copied to both sides, so out needs room for 2 * frames values whatever the
            // source.
            out[2 * f + 1] = Fmt.Channels == 2 ? s[1] : s[0];
        }
        Pos += frames;
        return frames;
    }

    f32 Sample(const u8* p) const
    {
        if (Fmt.Float) {
            if (Fmt.Bits == 32) {
                u32 u = Le32(p);
                f32 v;
                std::memcpy(&v, &u, 4);
                return v;
            }
            u64 u = u64(Le32(p)) | u64(Le32(p + 4)) << 32;
            f64 v;
            std::memcpy(&v, &u, 8);
            return f32(v);
        }
        switch (Fmt.Bits) {
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1.0 and 255 gives about
        // 0.992.
        case 8: return (f32(p[0]) - 128.0f) / 128.0f;
        case 16: return f32(i16(Le16(p))) / 32768.0f;
        // The three bytes go into the top of the word so that the shift back down extends the
        // sign: 00 00 80 becomes 0x80000000, then -8388608, then -1.0.
        case 24: return f32(i32(u32(p[0]) << 8 | u32(p[1]) << 16 | u32(p[2]) << 24) >> 8) / 8388608.0f;
        default: return f32(f64(i32(Le32(p))) / 2147483648.0);
        }
    }

    bool Rewind() override
    {
        Pos = 0;
        return true;
    }
};

// libvorbisfile reads through these, within the range.
struct OggStream {
    AudioBytes* Bytes;
    u64 Pos = 0;
};

size_t OggRead(void* ptr, size_t size, size_t n, void* src)
{
    OggStream* s = static_cast<OggStream*>(src);
    if (size == 0) return 0;
    u64 want = u64(size) * n;
    u64 left = s->Bytes->Size - s->Pos;
    // A request past the range is shortened, not refused, since the library asks for full buffers
    // near the end too. At the end the result is 0.
    if (want > left) want = left;
    if (want == 0 || !s->Bytes->ReadAt(s->Pos, ptr, size_t(want))) return 0;
    s->Pos += want;
    return size_t(want / size);
}

int OggSeek(void* src, ogg_int64_t off, int whence)
{
    OggStream* s = static_cast<OggStream*>(src);
    i64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? i64(s->Pos) : i64(s->Bytes->Size);
    i64 at = base + off;
    // A position equal to Size is valid, as the library seeks to the end to learn the length: with
    // Size 1000, SEEK_END with 0 gives 1000, while 1 more is refused and leaves Pos unchanged.
    if (at < 0 || u64(at) > s->Bytes->Size) return -1;
    s->Pos = u64(at);
    return 0;
}

long OggTell(void* src) { return long(static_cast<OggStream*>(src)->Pos); }

// Vf keeps a pointer to Stream, and Stream one to Bytes, so the object must stay at one address
// once opened.
struct OggDecoder : AudioDecoder {
    std::unique_ptr<AudioBytes> Bytes;
    OggStream Stream{};
    OggVorbis_File Vf{};
    bool Open = false;
    int Channels = 0;

    ~OggDecoder() override
    {
        // Only a successful open leaves Vf to be cleared. This runs before the members are
        // destroyed, so Bytes is still there.
        if (Open) ov_clear(&Vf);
    }

    size_t Read(f32* out, size_t frames) override
    {
        size_t done = 0;
        while (done < frames) {
            float** pcm = nullptr;
            int section = 0;
            // One call may yield fewer frames than asked, hence the loop. The cap of 4096 also
            // keeps the count within int.
            long n = ov_read_float(&Vf, &pcm, int(frames - done > 4096 ? 4096 : frames - done), &section);
            // A hole is a gap in the data, after which decoding can go on; other errors and the
            // end stop the loop, and the frames already done are returned.
            if (n == OV_HOLE) continue;
            if (n <= 0) break;
            // A chained stream may change its layout; only its first one plays.
            vorbis_info* vi = ov_info(&Vf, -1);
            if (!vi || vi->channels != Channels || u32(vi->rate) != Rate) break;
            for (long i = 0; i < n; ++i) {
                out[2 * (done + i)] = pcm[0][i];
                out[2 * (done + i) + 1] = pcm[Channels == 2 ? 1 : 0][i];
            }
            done += size_t(n);
        }
        return done;
    }

    bool Rewind() override { return ov_raw_seek(&Vf, 0) == 0; }
};

std::unique_ptr<AudioDecoder> OpenOgg(std::unique_ptr<AudioBytes> bytes)
{
    auto d = std::make_unique<OggDecoder>();
    d->Bytes = std::move(bytes);
    d->Stream.Bytes = d->Bytes.get();
    // No close callback: Bytes owns the file and closes it.
    ov_callbacks cb{OggRead, OggSeek, nullptr, OggTell};
    if (ov_open_callbacks(&d->Stream, &d->Vf, nullptr, 0, cb) != 0) return nullptr;
    d->Open = true;
    vorbis_info* vi = ov_info(&d->Vf, -1);
    if (!vi || (vi->channels != 1 && vi->channels != 2) || vi->rate <= 0 || u64(vi->rate) > kWavMaxRate) return nullptr;
    d->Channels = vi->channels;
    d->Rate = u32(vi->rate);
    return d;
}

} // namespace

AudioBytes::~AudioBytes() { PlatClose(File); }

bool AudioBytes::ReadAt(u64 off, void* out, size_t n) const
{
    // Testing off first keeps Size - off from wrapping, and off + n is never formed. With Size
    // 100, off 90 allows 10 bytes but not 11; nothing is read in part.
    if (off > Size || n > Size - off) return false;
    if (InMemory) {
        std::memcpy(out, Mem.data() + off, n);
        return true;
    }
    return PlatReadAt(File, Base + off, out, n);
}

// Offset and size both 0 mean the whole file; anything else is a range that must lie inside it. On
// failure an opened file stays in out, whose destructor closes it.
bool OpenAudioBytes(const std::string& path, u32 offset, u32 size, AudioBytes& out)
{
    if (!PlatOpenRead(path, out.File)) return false;
    u64 fileSize = 0;
    if (!PlatFileSize(out.File, fileSize)) return false;
    if (offset == 0 && size == 0) {
        out.Base = 0;
        out.Size = fileSize;
        return true;
    }
    // Widened before adding: in 32 bits, offset 0xFFFFFFFF plus size 2 would wrap to 1 and pass.
    if (u64(offset) + size > fileSize) return false;
    out.Base = offset;
    out.Size = size;
    return true;
}

// Walks the chunks up to the first data chunk and skips unknown ones. True means that the format
// is one WavDecoder can read and the data lies wholly within the range.
bool ReadWavHeader(const AudioBytes& bytes, WavFormat& out)
{
    u8 riff[12];
    if (!bytes.ReadAt(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    bool haveFmt = false;
    u16 tag = 0, blockAlign = 0;
    for (u64 at = 12; at + 8 <= bytes.Size;) {
        u8 head[8];
        if (!bytes.ReadAt(at, head, 8)) return false;
        u32 len = Le32(head + 4);
        u64 body = at + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // The upper bound is the size of f below, so a longer chunk cannot overrun it.
            if (len < kWavFmtMin || len > kWavExtensibleFmt + 64) return false;
            u8 f[kWavExtensibleFmt + 64];
            if (!bytes.ReadAt(body, f, len)) return false;
            tag = Le16(f);
            out.Channels = Le16(f + 2);
            out.Rate = Le32(f + 4);
            blockAlign = Le16(f + 12);
            out.Bits = Le16(f + 14);
            if (tag == kWavExtensible) {
                if (len < kWavExtensibleFmt) return false;
                // The extensible form keeps the real format tag in the first two bytes of its
                // sub-format field.
                tag = Le16(f + kWavSubFormatAt);
            }
            haveFmt = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFmt) return false;
            out.Float = tag == kWavFloat;
            bool intOk = tag == kWavPcm && (out.Bits == 8 || out.Bits == 16 || out.Bits == 24 || out.Bits == 32);
            bool floatOk = out.Float && (out.Bits == 32 || out.Bits == 64);
            // The match with blockAlign also rules out 0 before the division below, as channels
            // and bits are known to be nonzero by then.
            if (!(intOk || floatOk) || (out.Channels != 1 && out.Channels != 2) || out.Rate == 0 ||
                out.Rate > kWavMaxRate || blockAlign != out.Channels * (out.Bits / 8))
                return false;
            if (u64(len) > bytes.Size - body) return false; // truncated
            out.DataOffset = body;
            out.DataFrames = len / blockAlign;
            return true;
        }
        // Chunks are padded to even length: a body of 5 bytes is followed by one pad byte. The sum
        // is 64-bit, so a huge len ends the loop instead of wrapping back.
        at = body + len + (len & 1);
    }
    return false;
}

// The content decides the format, not a file name. Takes ownership of bytes, also when it returns
// null.
std::unique_ptr<AudioDecoder> OpenAudioDecoder(std::unique_ptr<AudioBytes> bytes)
{
    u8 magic[4];
    if (!bytes || !bytes->ReadAt(0, magic, 4)) return nullptr;
    if (std::memcmp(magic, "RIFF", 4) == 0) {
        auto d = std::make_unique<WavDecoder>();
        // The header is read before bytes is moved into the decoder.
        if (!ReadWavHeader(*bytes, d->Fmt)) return nullptr;
        d->Rate = d->Fmt.Rate;
        d->Bytes = std::move(bytes);
        return d;
    }
    if (std::memcmp(magic, "OggS", 4) == 0) return OpenOgg(std::move(bytes));
    return nullptr;
}

// Writes a plain 44-byte header and then the samples, which must already be interleaved. Earlier
// content of out is dropped.
void BuildWav16(const std::vector<i16>& samples, u16 channels, u32 rate, std::vector<u8>& out)
{
    auto u32le = [&](u32 v) {
        for (int i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
    };
    auto u16le = [&](u16 v) {
        out.push_back(u8(v));
        out.push_back(u8(v >> 8));
    };
    u32 dataBytes = u32(samples.size() * 2);
    out.clear();
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes of id and size: 4 samples make 8 data bytes, a
    // field of 44 and a file of 52.
    u32le(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32le(16);
    u16le(kWavPcm);
    u16le(channels);
    u32le(rate);
    u32le(rate * channels * 2);
    u16le(u16(channels * 2));
    u16le(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32le(dataBytes);
    for (i16 s : samples) u16le(u16(s));
}
