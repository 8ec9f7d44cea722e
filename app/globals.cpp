// The engine's global objects with constructors and destructors. They are
// defined here, in one file, so that they are built in this order before the
// program's entry runs and destroyed in the reverse order after it returns:
// the four locks, the input clocks and the master clock, the display mode,
// the image loader, the text boxes, the font list and the movie window, the
// sound manager, the presenter, the compositor, and the effect clock.
#include "../gfx/compositor.h"
#include "../gfx/present.h"
#include "display_mode.h"
#include "../base/locks.h"
#include "../media/movie_wnd.h"
#include "../base/text_boxes.h"
#include "../base/timer.h"

CsLock SoundLock;
CsLock RenderLock;
CsLock PaintLock;
CsLock InputLock;

Timer LClickTimer;
Timer RClickTimer;
Timer MClickTimer;
Timer MouseSpeedTimer;
Timer MasterClock;

TextBoxTableRec TextBoxTable;
FontSelectWndRec FontSelectWnd;
MovieWndRec MovieWnd;

D3dPresenterRec D3dPresenter;
Compositor TheCompositor;

Timer EffectClock;
