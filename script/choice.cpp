// Choice state. The choice window comes with its commands; until then no
// row is ever on screen.
#include "choice.h"

std::atomic<u8> SelWaiting{0};

void HideChoiceLayers(ScriptContext&) {}
