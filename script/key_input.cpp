// The key-input stack.
#include "key_input.h"

#include "../base/input.h"
#include "dispatcher.h"
#include "save_held.h"

std::vector<KeyTableStored> KeyInputStack;

void SetReleasedKeyRoles()
{
    for (u32 k = 0; k < kKeyCount; ++k) KeyRoles[k] = 0;
    KeyRoles[VK_LBUTTON] = kRoleClick;
    KeyRoles[VK_RETURN] = kRoleClick;
    KeyRoles[VK_CONTROL] = kRoleSkip;
}

void PushKeyTable()
{
    KeyTableStored copy;
    // The copy is taken before the roles are overwritten, so PopKeyTable can bring them back.
    StoreKeyTable(copy);
    // The newest copy goes to the front, where PopKeyTable takes it; the order of the vector is
    // the order of the stack.
    KeyInputStack.insert(KeyInputStack.begin(), copy);
    SetReleasedKeyRoles();
}

bool PopKeyTable()
{
    if (KeyInputStack.empty()) return false;
    RestoreKeyTable(KeyInputStack.front());
    KeyInputStack.erase(KeyInputStack.begin());
    return true;
}

void FreeKeyInputStack() { KeyInputStack.clear(); }
