// The headless backend: no window and no device. The window's state lives in
// the platform's own records, input comes only from the autoplay runner, and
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
    "headless",
    HeadlessInit,
    nullptr, // CreateWindow
    nullptr, // DestroyWindow
    nullptr, // ShowWindow
    nullptr, // SetTitle
    nullptr, // PumpEvents
    nullptr, // WaitEvents
    nullptr, // Wake
    nullptr, // MessageBox
    nullptr, // Shutdown
    nullptr, // SetClipboard: kept in memory
};

} // namespace

const PlatVideoDriver* PlatHeadlessDriver() { return &kHeadless; }
