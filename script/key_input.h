// The key-input stack: copies of the whole key-assignment table (roles and
// targets), newest first, pushed and popped by the scripts and kept in local
// saves. Under InputLock.
#pragma once
#include <vector>

#include "save_layout.h"

extern std::vector<KeyTableStored> KeyInputStack;

// The roles after a push or ReleaseKeyInputAll: left button and Enter click,
// Ctrl skips, every other key (Space too) none; the targets are kept.
void SetReleasedKeyRoles();
// Pushes a copy of the table, then gives the keys their released roles.
void PushKeyTable();
// Copies the newest copy back into the table and drops it; false when the
// stack is empty (the table is unchanged).
bool PopKeyTable();
void FreeKeyInputStack();
