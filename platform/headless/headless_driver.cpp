// The headless backend: no window and no device. The window's state lives in
// the platform's own records, the display is the virtual display, presents
// go to memory, input comes only from the autoplay runner (or a test), and
// message boxes are printed and answered by it.
#include "../plat_autoplay.h"
#include "../plat_driver.h"

namespace {

bool HeadlessInit()
{
    AutoplaySetScriptedBoxes(true);
    return true;
}

const PlatVideoDriver kHeadless = {
    .Name = "headless",
    .Init = HeadlessInit,
};

} // namespace

const PlatVideoDriver* PlatHeadlessDriver() { return &kHeadless; }
