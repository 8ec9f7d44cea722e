// One timer queue with a thread of its own: each queue timer calls its
// callback in that thread at once and then every period milliseconds of real
// time. While the queue is inactive no callback runs and the thread sleeps.
#pragma once
#include "plat_types.h"

struct PlatQueueTimer;
using PlatTimerCallback = void (*)(void* context);

PlatQueueTimer* PlatQueueTimerCreate(u32 periodMs, PlatTimerCallback callback, void* context);
// Removes the timer, waiting until a callback of it that is running has ended.
void PlatQueueTimerDelete(PlatQueueTimer* timer);
void PlatTimerQueueSetActive(bool active);
// Ends the queue's thread (shut-down); timers made afterwards never fire.
void PlatTimerQueueShutdown();
