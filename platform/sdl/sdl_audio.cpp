// The SDL audio device: one device at 44.1 kHz stereo f32, SDL converting
// for the hardware; its callback only calls the mixer's pull.
#include "sdl_internal.h"

namespace {

constexpr Uint16 kDeviceFrames = 1024;

SDL_AudioDeviceID g_Device = 0;
PlatAudioPull g_Pull = nullptr;

void Callback(void*, Uint8* stream, int len)
{
    g_Pull(reinterpret_cast<f32*>(stream), u32(len) / (2 * sizeof(f32)));
}

} // namespace

bool SdlAudioOpen(PlatAudioPull pull)
{
    if (g_Device) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    g_Pull = pull;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = Callback;
    SDL_AudioSpec have{};
    g_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_Device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(g_Device, 0);
    return true;
}

void SdlAudioClose()
{
    if (!g_Device) return;
    SDL_CloseAudioDevice(g_Device);
    g_Device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDeviceIs(u32 id) { return g_Device != 0 && id == g_Device; }
