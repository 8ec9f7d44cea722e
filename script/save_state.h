// The autoplay runner's save-state: the script state as text, one item a
// line: every variable that is not 0 or empty ("DI[3]=7", "SI[0]=\"...\"",
// UTF-8), then the main process's script, program counter and call depth
// ("Main.Seen=", "Main.Pc=", "Main.CallDepth="), and per layer with a picture
// "Layer[n]=Shown s ShownNext n File \"name\" Src l,t,r,b Dest l,t,r,b
// Opacity o". Later subsystems add theirs.
#pragma once
#include <atomic>
#include <string>

#include "../platform/plat_types.h"

struct ScriptContext;

std::string SaveStateText(const ScriptContext* context);
// The platform clock when the first glyph of the page last typed was on
// screen (its frame taken by the paint), 0 before any; once set, save-state
// shows it as "FirstGlyphClockMs=" beside "ClockMs=" (the clock at the
// write), so that benchmarks time a click to the next page's first glyph.
extern std::atomic<u64> FirstGlyphClockMs;
// Writes the text of the running scenario to path; false when the script
// state cannot be read in time or the file cannot be written.
bool WriteSaveState(const char* path);
