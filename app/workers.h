// The engine's workers: the start of every worker thread at start-up, in its
// order, and the final close that ends them all (the worker contract itself
// is in base/threads.h).
#pragma once

// Starts the seven workers of start-up in their order; a worker that cannot
// be started ends the engine through the close (after its message).
void StartWorkerThreads();

// The final close, run by the window procedure: QuitThreads, the wait for
// ThreadCount (the waiting title after 100 polls, at most 500), then every
// registered thread joined. A thread that does not end within a further
// bound is named on standard error and the process ends at once with
// EngineExitStatus, without global destructors.
void RunQuitProtocol();
