// Auto mode's state block. The auto-mode thread and its commands come with
// their own code; the message commands already advance the state.
#include "auto_mode.h"

AutoModeStateRec AutoModeState;
