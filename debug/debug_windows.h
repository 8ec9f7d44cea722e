// The debug tools' windows over their models: the watch window, the three
// information windows and the text-skip search, each a tool window of the
// platform laid out after its dialog template. The models open and close
// them; without device windows (headless) these calls do nothing.
#pragma once
#include "../platform/plat_types.h"

struct InfoPlacement;

// The tool window numbers: the information windows by their InfoWindow
// number, then the watch window.
constexpr u32 kWatchToolWindow = 4;

void DebugWindowShow(u32 infoWindow, const char* titleUtf8, const InfoPlacement& p);
void DebugWindowHide(u32 infoWindow);
void DebugWindowMove(u32 infoWindow, const InfoPlacement& p);
void DebugWatchWindowShow();
void DebugWatchWindowHide();
