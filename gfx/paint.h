// The paint thread: composes committed frames into the back buffer and
// presents them.
#pragma once

void PaintThread();
