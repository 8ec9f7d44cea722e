// Sound manager set-up and shut-down, and the player calls it makes.
#include "sound_manager.h"

#include <mutex>

#include "../platform/plat_audio.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_thread.h"
#include "../base/locks.h"
#include "../base/threads.h"
#include "sound_internal.h"

SoundManagerRec TheSoundManager;
WorkerEvent SoundFadeWake;
std::atomic<u8> InstanceSetupFlag{1};
std::atomic<u16> VoiceChannel{0};
std::unique_ptr<u16[]> VoiceLinkList;
u16 VoiceLinkCount = 0;
f32 VoiceLinkVolume = 0;
bool SoundFadeThreadOff = false;
u32 SoundWatchBoundMs = kSoundWatchBoundMs;

namespace {

bool LayerInitialize() { return PlatAudioInit(); }
void LayerUninitialize() { PlatAudioShutdown(); }
void* LayerCreate(const char* path, u32 offset, u32 size) { return PlatAudioCreate(path, offset, size); }
PlatAudioPlayer* P(void* p) { return static_cast<PlatAudioPlayer*>(p); }
bool LayerIsPlaying(void* p) { return PlatAudioIsPlaying(P(p)); }
void LayerSetup(void*) {}
void LayerPlay(void* p, u32 repeat) { PlatAudioPlay(P(p), repeat); }
void LayerStop(void* p) { PlatAudioStop(P(p)); }
void LayerSetVolume(void* p, f32 level) { PlatAudioSetVolume(P(p), level); }
void LayerRelease(void* p) { PlatAudioRelease(P(p)); }

const SoundPlayerApi kPlayerLayer = {LayerInitialize, LayerUninitialize, LayerCreate, LayerIsPlaying, LayerSetup,
                                     LayerSetup,      LayerPlay,         LayerStop,   LayerSetVolume, LayerRelease};

bool g_Initialized = false; // the player layer is up

void SoundFadeThread()
{
    SoundManagerRec& m = TheSoundManager;
    while (m.Running.load() != 0 && !QuitThreads.load()) {
        // A signal given from here on (during the pass too) wakes the rest.
        u64 seen = WorkerGeneration(SoundFadeWake);
        // While the sounds only play on, the pass waits for one to end (the
        // player layer signals each end) or for a channel operation (play,
        // replay, stop, channel and master volume, voice channel and voice
        // links signal); a missed signal costs at most SoundWatchBoundMs.
        if (!SoundFadePass()) WorkerWait(SoundFadeWake, seen, 0);
        else if (SoundPlayer == &kPlayerLayer && SoundFadeOnlyWatches()) WorkerWait(SoundFadeWake, seen, SoundWatchBoundMs);
        else WorkerSleep(kSoundPassMs);
    }
    // The device is given time to play out; at the final close there is
    // nothing to wait for.
    WorkerSleep(kSoundThreadFinalWaitMs);
    m.Running.store(kSoundThreadStopped);
}

} // namespace

const SoundPlayerApi* SoundPlayer = &kPlayerLayer;

void SoundUsePlayerApi(const SoundPlayerApi* api) { SoundPlayer = api ? api : &kPlayerLayer; }

bool SoundManagerStart(u32 count, const std::string& folder)
{
    SoundManagerRec& m = TheSoundManager;
    CsHold sound(SoundLock);
    m.NotStarted = 1;
    m.SoundFolder = folder;
    m.ChannelCount = count;
    m.Channels = std::make_unique<SoundChannel[]>(count);
    m.Volumes = std::make_unique<f32[]>(count);
    VoiceLinkList = std::make_unique<u16[]>(count);
    VoiceLinkCount = 0;
    for (u32 i = 0; i < count; ++i) m.Volumes[i] = 100.0f;
    m.MasterVolume = 100.0f;
    if (!SoundPlayer->Initialize()) return false;
    g_Initialized = true;
    PlatAudioSetEndSignal([] { WorkerSignal(SoundFadeWake); });
    if (!SoundFadeThreadOff) {
        m.Running.store(1);
        if (!PlatStartThread("SoundFade", SoundFadeThread, &ThreadCount)) m.Running.store(0);
    }
    m.NotStarted = 0;
    return true;
}

void SoundManagerShutdown()
{
    // The script thread's shut-down and the one at exit may meet.
    static std::mutex once;
    std::lock_guard<std::mutex> serial(once);
    SoundManagerRec& m = TheSoundManager;
    // A fade thread that already ended on QuitThreads has marked itself
    // stopped: only a running one is asked to stop and waited for.
    u8 running = 1;
    if (m.Running.compare_exchange_strong(running, 0)) {
        WorkerSignal(SoundFadeWake);
        while (m.Running.load() != kSoundThreadStopped) PlatSleepMs(1);
    }
    m.Running.store(0);
    PlatAudioSetEndSignal(nullptr);
    CsHold sound(SoundLock);
    for (u32 i = 0; i < m.ChannelCount; ++i)
        for (PlayerSlot* s : {&m.Channels[i].SlotA, &m.Channels[i].SlotB})
            if (s->Instance) {
                SoundPlayer->Release(s->Instance);
                s->Instance = nullptr;
            }
    m.Channels.reset();
    m.ChannelCount = 0;
    m.Volumes.reset();
    VoiceLinkList.reset();
    VoiceLinkCount = 0;
    if (g_Initialized) {
        SoundPlayer->Uninitialize();
        g_Initialized = false;
    }
}
