// Sound: eight Ogg Vorbis streams (44.1 kHz stereo) decoded and mixed with
// volumes that change all the time, one second of sound per iteration (the
// CoreShare counter is the share of one core they take); and one fade pass
// over 64 channels whose two slots both fade.
#include <benchmark/benchmark.h>

#include <vector>

#include "media/sound_manager.h"
#include "platform/plat_audio.h"
#include "tests/support/test_game.h"
#include "tools/tone_tools.h"

namespace {

void MixEightOggStreams(benchmark::State& state)
{
    std::vector<u8> ogg;
    ToneSpec t;
    t.Seconds = 3;
    BuildTone(t, true, ogg);
    std::vector<PlatAudioPlayer*> players;
    for (int i = 0; i < 8; ++i) {
        players.push_back(PlatAudioCreateFromMemory(ogg.data(), ogg.size()));
        PlatAudioPlay(players.back(), kAudioRepeatEndless);
    }
    constexpr u32 kChunk = 1024;
    std::vector<f32> out(2 * kChunk);
    f32 level = 20;
    for (auto _ : state) {
        for (u32 done = 0; done < kAudioRate; done += kChunk) {
            for (PlatAudioPlayer* p : players) PlatAudioSetVolume(p, level);
            level = level >= 100 ? 20 : level + 0.7f;
            PlatAudioMixNow(out.data(), kChunk);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["CoreShare"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (PlatAudioPlayer* p : players) PlatAudioRelease(p);
}
BENCHMARK(MixEightOggStreams)->Unit(benchmark::kMillisecond);

bool NullInit() { return true; }
void NullVoid() {}
void* NullCreate(const char*, u32, u32) { return reinterpret_cast<void*>(1); }
bool NullPlaying(void*) { return true; }
void NullOne(void*) {}
void NullPlay(void*, u32) {}
void NullVolume(void*, f32) {}
const SoundPlayerApi kNullPlayer = {NullInit, NullVoid, NullCreate, NullPlaying, NullOne,
                                    NullOne,  NullPlay, NullOne,    NullVolume,  NullOne};

void FadePassOver64BusyChannels(benchmark::State& state)
{
    constexpr u32 kChannels = 64;
    TempDir dir;
    WriteTextFile(dir / "a.wav", "");
    SoundUsePlayerApi(&kNullPlayer);
    SoundFadeThreadOff = true;
    SoundManagerStart(kChannels, dir.Path);
    for (u32 ch = 0; ch < kChannels; ++ch) {
        // Fades so long that both slots change on every pass.
        SetChannelFadeInTime(ch, 1 << 30);
        SetChannelFadeOutTime(ch, 1 << 30);
        SetChannelCrossFadeInVolume(ch, 20);
        PlayChannelFile(ch, "a.wav", 0, 0);
        SetChannelVolume(ch, 90);
        PlayChannelFile(ch, "a.wav", 0, 0);
    }
    for (auto _ : state) SoundFadePass();
    SoundManagerShutdown();
    SoundUsePlayerApi(nullptr);
    SoundFadeThreadOff = false;
}
BENCHMARK(FadePassOver64BusyChannels)->Unit(benchmark::kMicrosecond);

} // namespace
