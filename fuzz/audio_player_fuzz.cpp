// Fuzzes player creation from bytes (WAV or Ogg Vorbis): the header checks,
// the first decoding and resampling into the player's ring, and the release.
#include "platform/plat_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    PlatAudioPlayer* p = PlatAudioCreateFromMemory(data, size);
    if (!p) return 0;
    PlatAudioSetVolume(p, 50);
    PlatAudioPlay(p, 2);
    if (!PlatAudioIsPlaying(p)) __builtin_trap();
    PlatAudioRelease(p);
    return 0;
}
