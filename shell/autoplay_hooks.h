// What the autoplay runner asks of the engine.
#pragma once

void InstallAutoplayHooks();
