// Reading system.dat.
#include "config.h"

#include <cstring>

#include "../platform/plat_file.h"
#include "engine_constants.h"

// Turns the system.dat image into the three global tables and back. Reader, writer and size
// counter run the same Xfer functions, so a layout change is made in one place and checked at
// compile time below. Parsing leaves KeyCode as stored; UnscrambleKeyCode is a separate step that
// needs GameIdText filled.
SysConfigRec SysConfig;
MsgWndRec MsgWndTable[kStyleCount];
SelWndRec SelWndTable[kStyleCount];

namespace {

constexpr size_t SysConfigStoredSize()
{
    SysConfigRec c{};
    LeSizer s;
    XferSysConfig(s, c);
    return s.Size;
}

constexpr size_t MsgWndStoredSize()
{
    MsgWndRec m{};
    LeSizer s;
    XferMsgWndRec(s, m, 0);
    return s.Size;
}

constexpr size_t SelWndStoredSize()
{
    SelWndRec r{};
    LeSizer s;
    XferSelWndRec(s, r, 0);
    return s.Size;
}

static_assert(SysConfigStoredSize() == kSysConfigSize, "block A is 8,596 bytes");
static_assert(MsgWndStoredSize() == kMsgWndRecSize, "a message-window style is 716 bytes");
static_assert(SelWndStoredSize() == kSelWndRecSize, "a choice style is 1,364 bytes");
// One block A and twenty styles of both kinds: 8,596 + 20 * (716 + 1,364) = 50,196.
static_assert(kSystemDatSize == 50196, "system.dat is 50,196 bytes");

} // namespace

void ParseSystemDat(const u8* data, size_t size, SysConfigRec& config, MsgWndRec* msgWnd, SelWndRec* selWnd)
{
    // A short file leaves the rest of the records zero, as if it were padded.
    std::vector<u8> image(kSystemDatSize, 0);
    // An empty input skips the copy, so data may be null when size is 0; bytes past kSystemDatSize
    // are dropped.
    if (size) std::memcpy(image.data(), data, size < kSystemDatSize ? size : kSystemDatSize);
    LeReader r(image.data(), image.size());
    config = SysConfigRec{};
    XferSysConfig(r, config);
    for (i32 i = 0; i < i32(kStyleCount); ++i) {
        // The reset also nulls the run-time picture pointers, which the transfer skips, without
        // releasing them; parse before pictures are loaded.
        msgWnd[i] = MsgWndRec{};
        XferMsgWndRec(r, msgWnd[i], i);
    }
    for (i32 i = 0; i < i32(kStyleCount); ++i) {
        selWnd[i] = SelWndRec{};
        XferSelWndRec(r, selWnd[i], i);
    }
}

void BuildSystemDat(const SysConfigRec& config, const MsgWndRec* msgWnd, const SelWndRec* selWnd,
                    std::vector<u8>& out)
{
    LeWriter w;
    // The Xfer functions take a non-const record because the reader fills it, so the writer works
    // on copies.
    SysConfigRec c = config;
    XferSysConfig(w, c);
    for (i32 i = 0; i < i32(kStyleCount); ++i) {
        MsgWndRec m = msgWnd[i];
        XferMsgWndRec(w, m, i);
    }
    for (i32 i = 0; i < i32(kStyleCount); ++i) {
        SelWndRec r = selWnd[i];
        XferSelWndRec(w, r, i);
    }
    out = std::move(w.Out);
}

bool ReadSystemDat(const std::string& path)
{
    std::vector<u8> bytes;
    if (!PlatReadFile(path, bytes, kSystemDatSize)) return false;
    ParseSystemDat(bytes.data(), bytes.size(), SysConfig, MsgWndTable, SelWndTable);
    return true;
}

void UnscrambleKeyCode(SysConfigRec& config)
{
    ScrambleSysKeyCode(config.KeyCode, sizeof config.KeyCode, strnlen(config.GameIdText, sizeof config.GameIdText));
}
