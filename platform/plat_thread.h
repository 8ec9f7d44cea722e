// Threads. Every thread the engine starts goes through PlatStartThread, which
// registers it (so that shut-down can join every one of them) and raises the
// given counter before the thread runs; the counter is lowered as the
// thread's last act.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "plat_types.h"

enum class PlatPriority { Idle, BelowNormal, Normal, TimeCritical };

bool PlatStartThread(const char* name, std::function<void()> body, std::atomic<u32>* counter = nullptr);

// Best effort: the calling thread's scheduling niceness.
void PlatSetThreadPriority(PlatPriority priority);

// Waits up to timeoutMs of real time for every registered thread other than
// the caller to end, calling whileWaiting between 1-ms waits, and joins the
// ended ones. False when some are still running; their names go to stuck.
bool PlatJoinThreads(u32 timeoutMs, std::vector<std::string>* stuck, void (*whileWaiting)() = nullptr);

// Registered threads that have not ended yet.
size_t PlatRunningThreads();

// Called by every registered thread as it ends, after its body (null: none).
void PlatSetThreadEndHook(void (*hook)());

void PlatMarkMainThread();
bool PlatOnMainThread();

// Test tooling: the next start of a thread of this name fails (null clears).
void PlatFailThreadStart(const char* name);
