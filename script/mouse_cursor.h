// The mouse cursor's shape from a cursor file in the game folder.
#pragma once

struct ScriptContext;

// Forgets the cursor loaded before and remembers the name (CursorFile); a
// non-empty name shows the cursor of that .cur file in the game folder, an
// empty one the standard arrow. A file that is missing, lies outside the
// game folder, is an animated cursor or cannot be decoded gives the arrow;
// its name is still remembered.
void SetCursorFile(ScriptContext& context, const char* nameCp932);
