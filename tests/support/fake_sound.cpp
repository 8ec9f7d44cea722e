// The recording fake player.
#include "fake_sound.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/plat_path.h"

// The player callbacks are plain functions, so they reach the recorder through this pointer; one
// FakeSound may live at a time.
FakeSound* TheFakeSound = nullptr;

namespace {

bool g_DeviceOpens = true;

// The handle is the player's id cast to a pointer, never an address to follow; an id that was not
// handed out makes at() throw.
FakePlayer& Of(void* p) { return TheFakeSound->Player(int(reinterpret_cast<intptr_t>(p))); }
void Log(void* p, const std::string& what)
{
    // The id goes in after the first word: "play 0" on player 2 is logged as "play#2 0", and
    // "stop" as "stop#2".
    TheFakeSound->Calls.push_back(what.substr(0, what.find(' ')) + "#" + std::to_string(Of(p).Id) +
                                  (what.find(' ') == std::string::npos ? "" : what.substr(what.find(' '))));
}

std::string Num(f32 v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

bool Initialize() { return g_DeviceOpens; }
void Uninitialize() { TheFakeSound->Calls.push_back("uninitialize"); }
void* Create(const char* path, u32 offset, u32 size)
{
    if (TheFakeSound->FailCreate) return nullptr;
    FakePlayer p;
    // Ids count from 1, so no handle is null, and players are never removed, so an id stays valid
    // after its release.
    p.Id = int(TheFakeSound->Players.size()) + 1;
    p.Path = path;
    p.Offset = offset;
    p.Size = size;
    TheFakeSound->Players.push_back(p);
    std::string name = path;
    name = name.substr(name.find_last_of('/') + 1);
    TheFakeSound->Calls.push_back("create#" + std::to_string(p.Id) + " " + name);
    return reinterpret_cast<void*>(intptr_t(p.Id));
}
bool IsPlaying(void* p) { return Of(p).Playing; }
void Step1(void* p) { Log(p, "step1"); }
void Step2(void* p) { Log(p, "step2"); }
void Play(void* p, u32 repeat)
{
    Of(p).Played = true;
    Of(p).Repeat = repeat;
    Log(p, "play " + std::to_string(repeat));
}
void Stop(void* p)
{
    Of(p).Playing = false;
    Log(p, "stop");
}
void SetVolume(void* p, f32 v)
{
    Of(p).Volume = v;
    Log(p, "volume " + Num(v));
}
void Release(void* p)
{
    Of(p).Released = true;
    Log(p, "release");
}

const SoundPlayerApi kFake = {Initialize, Uninitialize, Create, IsPlaying, Step1, Step2, Play, Stop, SetVolume, Release};

} // namespace

FakeSound::FakeSound(u32 count, const std::vector<std::string>& files, bool deviceOpens, const std::string& folder)
{
    TheFakeSound = this;
    g_DeviceOpens = deviceOpens;
    std::string base = folder.empty() ? Folder.Path : folder;
    for (const std::string& f : files) {
        std::filesystem::create_directories(std::filesystem::path(base + "/" + f).parent_path());
        WriteTextFile(base + "/" + f, "");
    }
    // The fake, its pointer and the thread switch are all in place before the manager starts, as
    // the start may already call the player layer.
    SoundUsePlayerApi(&kFake);
    SoundFadeThreadOff = true;
    InstanceSetupFlag = 1;
    SoundManagerStart(count, base);
}

FakeSound::~FakeSound()
{
    // Shuts down while the fake is still installed, because the calls this makes are logged
    // through TheFakeSound.
    SoundManagerShutdown();
    SoundUsePlayerApi(nullptr);
    SoundFadeThreadOff = false;
    VoiceChannel = 0;
    VoiceLinkVolume = 0;
    TheFakeSound = nullptr;
}

std::vector<std::string> FakeSound::TakeCalls()
{
    std::vector<std::string> out;
    out.swap(Calls);
    return out;
}

void FakeSound::Passes(u32 n)
{
    for (u32 i = 0; i < n; ++i) SoundFadePass();
}
