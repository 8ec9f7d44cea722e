// The frame clock thread: turns effect marks into frame requests.
#pragma once

void FrameClockThread();
