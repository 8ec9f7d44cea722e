// Fuzzes the WAV reader: the header and every frame of the data.
#include <memory>

#include "platform/audio/audio_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    auto bytes = std::make_unique<AudioBytes>();
    bytes->InMemory = true;
    bytes->Mem.assign(data, data + size);
    bytes->Size = size;
    WavFormat fmt;
    // Checked before the move below, which gives bytes away; an accepted header must not describe
    // data beyond the input.
    if (ReadWavHeader(*bytes, fmt) && (fmt.DataOffset > size || fmt.DataFrames * fmt.Channels * (fmt.Bits / 8) > size))
        __builtin_trap();
    std::unique_ptr<AudioDecoder> d = OpenAudioDecoder(std::move(bytes));
    if (!d) return 0;
    f32 out[2 * 512];
    // Ends at the first empty read, or once the total reaches 2^20, so a long stream cannot hold
    // up the run.
    for (size_t total = 0; total < (size_t(1) << 20);) {
        size_t n = d->Read(out, 512);
        if (n == 0) break;
        total += n;
    }
    return 0;
}
