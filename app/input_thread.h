// The input thread: its passes turn the key and button states the window
// procedure records (base/input.h) into the script's signals, by each key's
// role and what the buttons, the script and the effects are doing.
#pragma once

// The input state as start-up leaves it: no key held or acted on, the start
// roles, no positions, no pending click, skip or key jump.
void ResetKeyInput();

// Records the cursor as the start of the speed measurement and empties the
// trail (WinMain, before the workers start).
void StartMouseSampling();

void InputThread();

// One pass of the input thread (tests drive passes one at a time). Returns
// whether the next pass can wait for the event instead of 1 ms.
bool InputPass();
