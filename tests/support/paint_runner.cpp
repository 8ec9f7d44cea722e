// The paint pass run for tests.
#include "paint_runner.h"

#include "gfx/compositor.h"
#include "gfx/paint.h"

PaintRunner::PaintRunner()
    : Thread([this] {
          // Stop is declared before Thread, so it is initialised by the time this loop first reads
          // it.
          u64 seen = 0;
          while (!Stop.load()) {
              ExpirePaintClock();
              if (PaintFrame() != PaintResult::Painted) WorkerWait(FrameEvent, seen, 1);
          }
      })
{
}

PaintRunner::~PaintRunner()
{
    // Set before the signal, so that a woken loop sees it and ends.
    Stop = true;
    WorkerSignal(FrameEvent);
    Thread.join();
}
