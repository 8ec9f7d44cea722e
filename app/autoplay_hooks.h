// What the autoplay runner asks of the engine.
#pragma once

void InstallAutoplayHooks();

// The "shot" line: once the screen has its first frame and the paint pass
// has taken the pending one, the screen as presented, in game pixels,
// written as a PNG file.
bool WriteScreenShot(const char* path);
