// Named mutexes between processes, as lock files in the runtime folder. A
// mutex "exists" while any process holds it; the lock file is named by the
// hex of the name's bytes, so any name (a game title too) is a safe file name.
#pragma once
#include <string_view>

struct PlatNamedMutex;

// Creates or opens the mutex; existed tells whether another process held it.
PlatNamedMutex* PlatCreateNamedMutex(std::string_view name, bool* existed);
void PlatCloseNamedMutex(PlatNamedMutex* mutex);
