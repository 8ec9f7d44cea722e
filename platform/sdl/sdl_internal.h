// Shared by the SDL backend's files: the one device window and the
// presenter's part of applying the window state.
#pragma once
#include <SDL.h>

#include "../plat_driver.h"

SDL_Window* SdlWindow();

bool SdlRendererCreate(PlatPresenterKind kind, u32 texW, u32 texH);
void SdlRendererDestroy();
void SdlRendererUpload(const u8* firstRow, i32 pitch, Rect texRect);
bool SdlRendererPresent(const PlatPresentParams& params, const PlatPresentFrame& frame,
                        const PlatOverlayView& overlay);
// Called before the device window goes.
void SdlPresentShutdown();
// The Japanese face's file (fontconfig), or null.
const char* SdlJapaneseFontFile();

// The tool windows (sdl_toolwin.cpp): started and stopped with the backend;
// the events of their windows go to them; drawn after every pump.
void SdlToolWindowsStart();
void SdlToolWindowsStop();
bool SdlToolWindowTakeEvent(const SDL_Event& s);
void SdlToolWindowsFrame();

// The audio device (sdl_audio.cpp).
bool SdlAudioOpen(PlatAudioPull pull);
void SdlAudioClose();
bool SdlAudioDeviceIs(u32 id);
