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

// The audio device (sdl_audio.cpp).
bool SdlAudioOpen(PlatAudioPull pull);
void SdlAudioClose();
bool SdlAudioDeviceIs(u32 id);
