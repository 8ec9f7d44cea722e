// The page under a speaker name in headless runs of the engine program:
// its name plate hidden and shown with the window's objects, and a page
// saved in its middle (at a PAUSE, after a line break, while a text of it
// is typed) from a call and loaded by a fresh run, which goes on with the
// page, its name plate and one backlog record.
#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "tests/support/run_engine.h"
#include "tests/support/screen_shot.h"
#include "tests/support/test_game.h"

namespace {

// The 320 x 240 window game with a name plate: the name's background
// (the window's dark blue) at (16, 136), 20 pixels wide before the name
// widens it, the name's text over it.
std::string PageGameText()
{
    return "GameTitle = Pages\nDIKazu = 16\nSIKazu = 4\n" + WindowGameLines() +
           "MsgWndTable[0].NameBgOn = 1\nMsgWndTable[0].NameBgX = 16\nMsgWndTable[0].NameBgY = 136\n"
           "BakLogKazuMax = 8\n";
}

constexpr u32 kWindowBlue = 0x000080;

EngineRun RunPages(const TempDir& game, const TempDir& work, const std::string& script, const std::string& autoplay)
{
    WriteSystemDat(game.Path, PageGameText());
    WriteScript(game.Path, script);
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = autoplay;
    o.WorkDir = work.Path;
    return RunEngine(o);
}

struct Sight {
    bool Window, Plate, Name;
};

Sight SeenIn(const ScreenShot& s)
{
    return Sight{s.At(300, 230) == kWindowBlue, s.Count(kWindowBlue, 16, 136, 36, 156) > 100,
                 s.Bright(16, 136, 136, 156) > 20};
}

TEST(MessagePageRun, TheNamePlateFollowsTheWindowsObjects)
{
    TempDir game, work;
    EngineRun r = RunPages(game, work,
                           ".seen 0\nMsgWndShow 2\nDisp\nSetTextSpeed 0\n"
                           "MSGWNDNAME \"Aoi\"\nMSGWNDTEXT 1, \"Page one\"\nPAUSE\n"
                           "MsgWndObjShow 0\nDisp\nPAUSE\n"
                           "MsgWndObjShow 1\nDisp\nPAUSE\n"
                           "R\n"
                           "MsgWndObjShow 0\nDisp\n"
                           "MSGWNDNAME \"Ren\"\nMSGWNDTEXT 2, \"Hidden page\"\nPAUSE\n"
                           "MsgWndObjShow 1\nDisp\nPAUSE\n"
                           "MsgWndObjShow 0\nDisp\nSelectMsgWnd 0\nDisp\nPAUSE\n"
                           "MsgWndObjShow 1\nDisp\nPAUSE\n"
                           "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n",
                           "wait-input\nshot a.png\nkey Return\n"
                           "wait-input\nshot b.png\nkey Return\n"
                           "wait-input\nshot c.png\nkey Return\n"
                           "wait-input\nkey Return\n"
                           "wait-input\nshot d.png\nkey Return\n"
                           "wait-input\nshot e.png\nkey Return\n"
                           "wait-input\nshot f.png\nkey Return\n"
                           "wait-input\nshot g.png\nquit\n");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
    struct Step {
        const char* Shot;
        const char* Scene;
        Sight Want;
    };
    const Step steps[] = {
        {"a.png", "a named page", {true, true, true}},
        {"b.png", "its window's objects hidden", {false, false, false}},
        {"c.png", "shown again", {true, true, true}},
        {"d.png", "a named page while they are hidden", {false, false, false}},
        {"e.png", "that page once they are shown", {true, true, true}},
        {"f.png", "the style built again while they are hidden", {false, false, false}},
        {"g.png", "shown once more", {true, true, true}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Scene);
        ScreenShot shot = ReadScreenShot(work / s.Shot, 320, 240);
        ASSERT_TRUE(shot.Ok) << r.Stderr;
        Sight seen = SeenIn(shot);
        EXPECT_EQ(seen.Window, s.Want.Window);
        EXPECT_EQ(seen.Plate, s.Want.Plate);
        EXPECT_EQ(seen.Name, s.Want.Name);
    }
}

// A page saved in its middle from a call the player asks for, in the first
// run; the second run's title loads it, and the page goes on to its R.
// After the page the script counts the backlog's records and asks whether
// the newest has a name.
enum class MidPageCheck {
    None,
    // The first half stays where it was; the second follows it.
    ContinuesAfterPause,
    // The first half (half.png, from the first run) is on the page just
    // after the load, and the rest of the second text follows it.
    SecondTextGoesOn,
    // The first half is on the page's end and the second text starts on the
    // line below it, nothing after the first half on its line.
    SecondTextOnNewLine,
};

struct MidPageCase {
    const char* Name;
    const char* Speed;    // the text speed, and the sub-process that asks for the save
    const char* Page;     // the page, after its name; the asker waits for DI[1]
    const char* Autoplay; // the first run's (half.png where the first half stands)
    // The second run's: loaded.png just after the load, page.png at the
    // page's end or after it, then state.txt.
    const char* Loaded;
    MidPageCheck Check;
    // The second run's shot at the page's R, held to the page put at once in
    // a run without a save (nullptr: none).
    const char* AtR;
};

const char* const kSlowAsker = "SetTextSpeed 60000\nSubProcLabel 1, 0, \"asker\"\n";
const char* const kLoadedAtPause = "move 5 5\nwait-input\nshot loaded.png\nkey Return\n"
                                   "wait-input\nshot page.png\nkey Return\n"
                                   "wait-input\nsave-state state.txt\nquit\n";
const char* const kLoadedTyped = "move 5 5\nwait-input\nshot loaded.png\nkey Return\n"
                                 "wait-input\nshot page.png\nsave-state state.txt\nquit\n";

const MidPageCase kMidPageCases[] = {
    // S is the key of the save call.
    {"saved at a PAUSE", "SetTextSpeed 0\n",
     "MSGWNDTEXT 7, \"Page 6. Pause here\"\nPAUSE\nMSGWNDTEXT 8, \" and go on.\"\nR\n", "wait-input\nkey S\n",
     kLoadedAtPause, MidPageCheck::ContinuesAfterPause, "page.png"},
    // A sub-process asks for the save call while the text stands at its
    // first character (one a minute): a second after the page began.
    {"saved while the page is typed", kSlowAsker, "[] = Num DI[1], 1\nMSGWNDTEXT 7, \"Page 6 is typed slowly\"\nR\n",
     "", kLoadedTyped, MidPageCheck::None, nullptr},
    // The same while the text after a PAUSE is typed: its first character
    // stands after the first half.
    {"saved while the text after a PAUSE is typed", "SetTextSpeed 0\nSubProcLabel 1, 0, \"asker\"\n",
     "MSGWNDTEXT 7, \"Page 6. Pause here\"\nPAUSE\nSetTextSpeed 60000\n[] = Num DI[1], 1\n"
     "MSGWNDTEXT 8, \", and on.\"\nR\n",
     "wait-input\nshot half.png\nkey Return\n", kLoadedTyped, MidPageCheck::SecondTextGoesOn, "loaded.png"},
    {"saved at a PAUSE after a line break", "SetTextSpeed 0\n",
     "MSGWNDTEXT 7, \"Page 6. Pause here\"\nD\nPAUSE\nMSGWNDTEXT 8, \"On the next line.\"\nR\n",
     "wait-input\nshot half.png\nkey S\n", kLoadedAtPause, MidPageCheck::SecondTextOnNewLine, "page.png"},
    // The second text breaks its line: the new line hangs under the opening
    // bracket that began the page.
    {"saved at a PAUSE in a page begun by a bracket", "SetTextSpeed 0\n",
     "MSGWNDTEXT 7, \"「Page 6. Pause here\"\nPAUSE\nMSGWNDTEXT 8, \" and go on past the end of this line.」\"\nR\n",
     "wait-input\nkey S\n", kLoadedAtPause, MidPageCheck::None, "page.png"},
};

// The bright pixels of the first shot missing from the second, and the
// rightmost column of the first's text.
struct HalfKept {
    size_t Lost = 0;
    u32 Right = 16;
};

HalfKept KeptIn(const ScreenShot& half, const ScreenShot& later)
{
    HalfKept k;
    for (u32 y = 176; y < 232; ++y)
        for (u32 x = 16; x < 304; ++x) {
            if (!half.Bright(x, y, x + 1, y + 1)) continue;
            if (x > k.Right) k.Right = x;
            k.Lost += later.Bright(x, y, x + 1, y + 1) == 0;
        }
    return k;
}

TEST(MessagePageRun, APageSavedInItsMiddleLoadsIntoThatPage)
{
    for (const MidPageCase& c : kMidPageCases) {
        SCOPED_TRACE(c.Name);
        TempDir game, work;
        auto scriptOf = [](const std::string& speed, const std::string& pageText) {
            return std::string(".seen 0\nSetDisplay 0\n"
                               "SetKeyInputCallLabel 83, 0, \"save\"\n"
                               "SaveFileChk \"s.sav\", DI[8]\n"
                               "if{ DI[8] == 1\nGOTO @second\n}\n"
                               "MsgWndShow 2\nDisp\n") +
                   speed + "MSGWNDNAME \"Aoi\"\n" + pageText +
                   "BakLogKazu DI[5]\nBakLogNameChk 0, DI[6]\nPAUSE\n"
                   "@park:\nGOTO @park\n"
                   "@asker:\nif{ DI[1] == 0\nGOTO @asker\n}\nWait 1000\n"
                   "InProcCallLabel 0, 0, \"save\"\nReleaseProc\n"
                   "@save:\nReleaseProcToNo 1\nLocalSaveCreate 16, 12\nLocalSave \"s.sav\"\nGameEnd 0\n"
                   "@second:\nSetTextSpeed 0\nCall @load\nGOTO @park\n"
                   "@load:\nLocalLoad \"s.sav\"\nDisp\nLoadToReturn\n"
                   "@end:\nGameEnd 0\nGOTO @end\n";
        };
        std::string script = scriptOf(c.Speed, c.Page);
        EngineRun first = RunPages(game, work, script, c.Autoplay);
        EXPECT_EQ(first.Status, 0) << first.Stderr;
        EXPECT_TRUE(MessageLines(first.Stderr).empty()) << first.Stderr;
        ASSERT_TRUE(PlatFileExists(game / "s.sav"));
        ScreenShot half;
        if (c.Check == MidPageCheck::SecondTextGoesOn || c.Check == MidPageCheck::SecondTextOnNewLine) {
            half = ReadScreenShot(work / "half.png", 320, 240);
            ASSERT_TRUE(half.Ok) << first.Stderr;
            ASSERT_GT(half.Bright(16, 176, 304, 192), 20u) << "the first half";
        }

        // The pointer's move makes the first wait count only once the load's
        // Disp has run.
        EngineRun second = RunPages(game, work, script, c.Loaded);
        EXPECT_EQ(second.Status, 0) << second.Stderr;
        EXPECT_TRUE(MessageLines(second.Stderr).empty()) << second.Stderr;
        ScreenShot loaded = ReadScreenShot(work / "loaded.png", 320, 240), page = ReadScreenShot(work / "page.png", 320, 240);
        ASSERT_TRUE(loaded.Ok && page.Ok) << second.Stderr;
        Sight after = SeenIn(loaded), ends = SeenIn(page);
        EXPECT_TRUE(after.Window && after.Plate && after.Name) << "the page under its name after the load";
        EXPECT_TRUE(ends.Window && ends.Plate && ends.Name) << "and at its end";
        EXPECT_GT(loaded.Bright(16, 176, 304, 232), 20u) << "its text";
        if (c.Check == MidPageCheck::ContinuesAfterPause) {
            HalfKept k = KeptIn(loaded, page);
            EXPECT_EQ(k.Lost, 0u) << "the first half's pixels on the page's end";
            EXPECT_GT(page.Bright(k.Right + 2, 176, 304, 192), 10u) << "the second half after the first";
        } else if (c.Check == MidPageCheck::SecondTextGoesOn) {
            HalfKept k = KeptIn(half, loaded);
            EXPECT_EQ(k.Lost, 0u) << "the first half's pixels after the load";
            EXPECT_GT(loaded.Bright(k.Right + 2, 176, 304, 192), 10u) << "the second text after the first";
        } else if (c.Check == MidPageCheck::SecondTextOnNewLine) {
            HalfKept k = KeptIn(half, page);
            EXPECT_EQ(k.Lost, 0u) << "the first half's pixels on the page's end";
            EXPECT_EQ(page.Bright(k.Right + 2, 176, 304, 192), 0u) << "nothing after the first half on its line";
            EXPECT_GT(page.Bright(16, 192, 304, 208), 10u) << "the second text on the next line";
        }
        if (c.AtR) {
            // Each character once, where it stands on the page put at once
            // without a save (past its one PAUSE).
            std::string putAtOnce = c.Page;
            if (size_t at = putAtOnce.find("SetTextSpeed 60000\n"); at != std::string::npos) putAtOnce.erase(at, 19);
            TempDir wholeGame, wholeWork;
            EngineRun whole = RunPages(wholeGame, wholeWork, scriptOf("SetTextSpeed 0\n", putAtOnce),
                                       "wait-input\nkey Return\nwait-input\nshot whole.png\nquit\n");
            ScreenShot unsaved = ReadScreenShot(wholeWork / "whole.png", 320, 240);
            ScreenShot saved = ReadScreenShot(work / c.AtR, 320, 240);
            ASSERT_TRUE(unsaved.Ok && saved.Ok) << whole.Stderr;
            size_t differ = 0;
            for (u32 y = 176; y < 232; ++y)
                for (u32 x = 16; x < 304; ++x)
                    differ += (saved.Bright(x, y, x + 1, y + 1) != 0) != (unsaved.Bright(x, y, x + 1, y + 1) != 0);
            EXPECT_EQ(differ, 0u) << "the text as the page put at once without a save";
        }
        std::map<std::string, std::string> state = StateLines(ReadTextFile(work / "state.txt"));
        EXPECT_EQ(state["DI[5]"], "1") << "one record for the page";
        EXPECT_EQ(state["DI[6]"], "1") << "the record under its name";
    }
}

} // namespace
