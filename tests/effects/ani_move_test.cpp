// The animation-file player stepped by hand at chosen clock values: frame
// times, the speed addend and factor, the loop start, the end of a once
// played file, playlists in their orders, and the hold of a whole-screen
// effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/ani_move.h"
#include "effects/effects.h"
#include "gfx/compositor.h"
#include "picture_tools.h"
#include "base/input.h"
#include "base/random.h"
#include "base/timer.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/scene.h"
#include "tests/support/test_game.h"

namespace {

constexpr u32 kGate = 1000;
constexpr u32 kNone = ~0u;

// A 2x2 VANUCG00 picture of one colour.
std::vector<u8> Frame(u32 colour)
{
    std::vector<u8> f;
    BuildCg00(MakeImage(2, 2, [=](u32, u32) { return colour; }), nullptr, 0, 0, f);
    return f;
}

// Frame n of a file is coloured base + n.
std::string WriteAnim(TempDir& dir, const char* name, std::vector<u32> delays, u32 loopStart, u32 base)
{
    std::vector<AnimFrameIn> frames;
    for (size_t i = 0; i < delays.size(); ++i) frames.push_back({Frame(base + u32(i)), delays[i]});
    std::vector<u8> file;
    BuildAnim(frames, loopStart, file);
    std::string path = dir / name;
    WriteBytesFile(path, file);
    return path;
}

// Layer 1's Half[0] shows frame 0 of a file as the play command leaves it.
ObjHalf& ShowFrame0(TestScene& scene, u8 mode)
{
    ObjHalf& h = scene.Put(1, 0, 2, 2, 0, 0, 0);
    h.SourceIsAnim = 1;
    h.AniMoveMode = mode;
    h.AniMoveFrame = 0;
    h.Trans = TransWindow{0, 0, 2, 2, 0.0};
    return h;
}

// Past the gate at kGate.
void Enter(AniMovePlayer& p)
{
    p.Start();
    EffectGate = 1;
    ASSERT_EQ(p.TestGate(), GateResult::Pass);
    ASSERT_TRUE(p.Enter(kGate));
}

// A paint pass has shown the player's frame.
void Shown(ObjHalf& h) { h.FramePending = 0; }

class AniPlayer : public ::testing::Test {
protected:
    void TearDown() override
    {
        EffectGate = 0;
        EffectGateWaiters = 0;
        ScreenEffectRunning = 0;
        ResetEffectCounts();
        ResolveAniListEntry = Saved;
        TheCompositor.FrameBytes = 0;
    }
    AniListResolver Saved = ResolveAniListEntry;
};

TEST_F(AniPlayer, FrameTimes)
{
    struct Case {
        const char* Name;
        std::vector<u32> Delays;
        i32 Add;
        f64 Factor;
        u32 LoopStart;
        // Clock values of the passes, after each the frame reached, the
        // due time and the frame drawn (kNone: none); the paint pass shows
        // every frame before the next pass.
        std::vector<std::array<u32, 4>> Passes;
    } cases[] = {
        {"100 and 50 ms, looping", {100, 50}, 0, 1.0, 0,
         {{kGate, 0, kGate, kNone}, {kGate + 1, 1, kGate + 50, 1}, {kGate + 50, 1, kGate + 50, kNone},
          {kGate + 51, 0, kGate + 150, 0}, {kGate + 151, 1, kGate + 200, 1}}},
        // Steps of 1 ms: of the due frames of a late pass only the one whose
        // time it is is drawn, those whose time is over are passed over.
        {"addend -200", {100, 50}, -200, 1.0, 0, {{kGate + 1, 1, kGate + 1, 1}, {kGate + 5, 1, kGate + 5, 1}}},
        {"factor 2", {100, 50}, 0, 2.0, 0, {{kGate + 1, 1, kGate + 25, 1}, {kGate + 26, 0, kGate + 75, 0}}},
        // A factor above the step still moves the due time 1 ms per frame.
        {"factor 1000", {100, 50}, 0, 1000.0, 0, {{kGate + 3, 1, kGate + 3, 1}}},
        // A factor below 0 plays at 1.0, as 0 does.
        {"factor -1", {100, 50}, 0, -1.0, 0, {{kGate + 1, 1, kGate + 50, 1}, {kGate + 51, 0, kGate + 150, 0}}},
        {"factor -0.5", {100, 50}, 0, -0.5, 0, {{kGate + 1, 1, kGate + 50, 1}, {kGate + 51, 0, kGate + 150, 0}}},
        // A step the factor makes longer than half the clock's range (here
        // 5e9 ms) waits half the range.
        {"factor 0.001", {100, 5000000}, 0, 0.001, 0, {{kGate + 1, 1, kGate + 2147483647u, 1}}},
        {"loop start 3", {10, 10, 10, 10, 10}, 0, 1.0, 3,
         {{kGate + 1, 1, kGate + 10, 1}, {kGate + 11, 2, kGate + 20, 2}, {kGate + 21, 3, kGate + 30, 3},
          {kGate + 31, 4, kGate + 40, 4}, {kGate + 41, 3, kGate + 50, 3}, {kGate + 51, 4, kGate + 60, 4}}},
        // A damaged file's loop start past its table: on at frame 0.
        {"loop start 5 of 2 frames", {10, 10}, 0, 1.0, 5,
         {{kGate + 1, 1, kGate + 10, 1}, {kGate + 11, 0, kGate + 20, 0}, {kGate + 21, 1, kGate + 30, 1}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestScene scene;
        std::string path = WriteAnim(dir, "a.ani", c.Delays, c.LoopStart, 0x100);
        ObjHalf& h = ShowFrame0(scene, 2);
        h.AniMoveSpeedAdd = c.Add;
        h.AniMoveSpeed = c.Factor;
        AniMovePlayer p(&scene.Layer(1), AniMoveStart{path, 0, 0});
        Enter(p);
        for (const auto& pass : c.Passes) {
            ASSERT_TRUE(p.Step(pass[0])) << c.Name;
            EXPECT_EQ(h.AniMoveFrame, pass[1]) << c.Name << " at " << pass[0];
            EXPECT_EQ(p.DueTime(), pass[2]) << c.Name << " at " << pass[0];
            EXPECT_EQ(h.FramePending.load(), pass[3] != kNone) << c.Name << " at " << pass[0];
            if (pass[3] != kNone) { EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x100 + pass[3]) << c.Name << " at " << pass[0]; }
            Shown(h);
        }
        if (c.LoopStart == 3) { EXPECT_EQ(h.AniMoveLooped, 1) << c.Name; }
        p.End();
    }
}

TEST_F(AniPlayer, AFrameIsDrawnInItsTimeAlsoBeforeTheLastWasShown)
{
    TempDir dir;
    TestScene scene;
    std::string path = WriteAnim(dir, "a.ani", {10, 10, 10, 10}, 0, 0x200);
    ObjHalf& h = ShowFrame0(scene, 2);
    AniMovePlayer p(&scene.Layer(1), AniMoveStart{path, 0, 0});
    Enter(p);
    ASSERT_TRUE(p.Step(kGate + 1));
    EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x201u);
    // No paint pass between: frame 2 is drawn in its time all the same.
    ASSERT_TRUE(p.Step(kGate + 11));
    EXPECT_EQ(h.AniMoveFrame, 2u);
    EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x202u);
    Shown(h);
    // A late pass: frame 3's time is over, the looped frame 0's is not.
    ASSERT_TRUE(p.Step(kGate + 31));
    EXPECT_EQ(h.AniMoveFrame, 0u);
    EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x200u);
    p.End();
}

// Frames of 0 ms at the start, in the middle and at the end of a file, the
// player stepped every millisecond and the paint pass showing its frame
// every 16: each frame of a time of its own is on screen in that time, and
// a once-played file ends on its last frame.
TEST_F(AniPlayer, FramesAfterFramesOfNoTimeShowInTheirOwnTime)
{
    struct Probe {
        u32 At;     // ms after the gate
        u32 Colour; // the frame on screen (0x500 + its number)
    };
    struct Case {
        const char* Name;
        u8 Mode;
        std::vector<Probe> Probes;
    } cases[] = {
        // Frame 1 from the gate to 300, frame 2 for 1 ms, frame 3 to 1501,
        // frame 4 and (looped) frame 0 for 1 ms each, frame 1 again to 1803.
        {"looping", 2, {{150, 0x501}, {299, 0x501}, {320, 0x503}, {800, 0x503}, {1490, 0x503}, {1520, 0x501},
                        {1700, 0x501}, {1820, 0x503}}},
        {"once", 1, {{150, 0x501}, {800, 0x503}, {1490, 0x503}, {1700, 0x504}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestScene scene;
        std::string path = WriteAnim(dir, "a.ani", {0, 300, 0, 1200, 0}, 0, 0x500);
        ObjHalf& h = ShowFrame0(scene, c.Mode);
        AniMovePlayer p(&scene.Layer(1), AniMoveStart{path, 0, 0});
        Enter(p);
        u32 t = 1;
        for (const Probe& probe : c.Probes) {
            for (; t <= probe.At; ++t) {
                if (t % 16 == 0) Shown(h);
                if (!p.Step(kGate + t)) break;
            }
            EXPECT_EQ(PixelAt(h.Cg, 0, 0), probe.Colour) << c.Name << " at " << probe.At;
        }
        p.End();
    }
}

// A trans-window redraw between two frames draws the frame on screen again,
// not the next one before its time.
TEST_F(AniPlayer, ARedrawDrawsTheFrameOnScreen)
{
    TempDir dir;
    TestScene scene;
    std::string path = WriteAnim(dir, "a.ani", {100, 50, 50}, 0, 0x700);
    ObjHalf& h = ShowFrame0(scene, 2);
    AniMovePlayer p(&scene.Layer(1), AniMoveStart{path, 0, 0});
    Enter(p);
    ASSERT_TRUE(p.Step(kGate + 1));
    EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x701u);
    Shown(h);
    h.TransRedraw = 1;
    ASSERT_TRUE(p.Step(kGate + 10));
    EXPECT_EQ(h.TransRedraw, 0);
    EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x701u);
    Shown(h);
    ASSERT_TRUE(p.Step(kGate + 51));
    EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x702u);
    p.End();
}

TEST_F(AniPlayer, PlayedOnceEndsAndAOneFrameFileStops)
{
    struct Case {
        const char* Name;
        std::vector<u32> Delays;
        u8 Mode;
        u8 ModeAfter;
    } cases[] = {
        {"two frames once", {10, 10}, 1, 0},
        {"one frame once", {10}, 1, 0},
        {"one frame looping", {10}, 2, 2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestScene scene;
        std::string path = WriteAnim(dir, "a.ani", c.Delays, 0, 0x300);
        ObjHalf& h = ShowFrame0(scene, c.Mode);
        AniMovePlayer p(&scene.Layer(1), AniMoveStart{path, 0, 0});
        Enter(p);
        bool more = p.Step(kGate + 1);
        if (more) {
            EXPECT_EQ(h.AniMoveFrame, c.Delays.size() - 1) << c.Name;
            EXPECT_FALSE(p.Step(kGate + 20)) << c.Name;
        }
        p.End();
        EXPECT_EQ(h.AniMoveMode, c.ModeAfter) << c.Name;
        EXPECT_EQ(PixelAt(h.Cg, 0, 0), c.Delays.size() > 1 ? 0x301u : 0u) << c.Name;
    }
}

TEST_F(AniPlayer, AnUnreadableFileStopsTheHalf)
{
    TestScene scene;
    ObjHalf& h = ShowFrame0(scene, 2);
    AniMovePlayer p(&scene.Layer(1), AniMoveStart{"/nonexistent/a.ani", 0, 0});
    Enter(p);
    EXPECT_EQ(h.AniMoveMode, 0);
    EXPECT_FALSE(p.Step(kGate + 1));
    p.End();
}

TEST_F(AniPlayer, ANewerStartSupersedesTheOlder)
{
    TempDir dir;
    TestScene scene;
    std::string path = WriteAnim(dir, "a.ani", {10, 10}, 0, 0x400);
    ShowFrame0(scene, 2);
    AniMovePlayer older(&scene.Layer(1), AniMoveStart{path, 0, 0});
    older.Start();
    AniMovePlayer newer(&scene.Layer(1), AniMoveStart{path, 0, 0});
    newer.Start();
    EffectGate = 1;
    EXPECT_EQ(older.TestGate(), GateResult::Superseded);
    older.LeaveGate();
    EXPECT_EQ(newer.TestGate(), GateResult::Pass);
    ASSERT_TRUE(newer.Enter(kGate));
    EXPECT_EQ(EffectGateWaiters.load(), 0u);
    newer.End();
}

TEST_F(AniPlayer, AWholeScreenEffectHoldsTheClock)
{
    TempDir dir;
    TestScene scene;
    std::string path = WriteAnim(dir, "a.ani", {100, 50}, 0, 0x500);
    ObjHalf& h = ShowFrame0(scene, 2);
    AniMovePlayer p(&scene.Layer(1), AniMoveStart{path, 0, 0});
    Enter(p);
    ASSERT_TRUE(p.Step(kGate + 1)); // frame 1, frame 0 due at +50
    Shown(h);
    ASSERT_TRUE(p.Step(kGate + 40));
    ScreenEffectRunning = 1;
    ASSERT_TRUE(p.Step(kGate + 41));
    ASSERT_TRUE(p.Step(kGate + 540));
    EXPECT_EQ(h.AniMoveFrame, 1u);
    ScreenEffectRunning = 0;
    // 500 ms held: frame 0 comes at +550, not at once.
    ASSERT_TRUE(p.Step(kGate + 549));
    EXPECT_EQ(h.AniMoveFrame, 1u);
    ASSERT_TRUE(p.Step(kGate + 551));
    EXPECT_EQ(h.AniMoveFrame, 0u);
    p.End();
}

// The thread's sleep after a pass ends exactly where the next frame is due
// (a frame shown late by a sleep that overshoots is the fault), shortened by
// the game speed and bounded; a pass that cannot write yet, or a redraw
// waiting for the paint to show the last frame, keeps the 1 ms period.
TEST_F(AniPlayer, TheSleepEndsWhereTheNextFrameIsDue)
{
    enum Setup { kPlain, kNotWritable, kRedrawBehindPaint };
    struct Case {
        const char* Name;
        std::vector<u32> Delays;
        f64 Factor;
        u32 Speed;  // GameSpeedLevel
        u32 StepAt; // ms past the gate of the pass after the one at +1
        Setup How;
        u32 SleepMs;
    } cases[] = {
        // At +1 frame 1 is drawn, due at +50 (its 50 ms).
        {"right after a frame", {100, 50}, 1.0, 0, 2, kPlain, 49},
        {"part way", {100, 50}, 1.0, 0, 30, kPlain, 21},
        {"the last ms before due", {100, 50}, 1.0, 0, 50, kPlain, 1},
        {"factor 2 halves the frame", {100, 50}, 2.0, 0, 10, kPlain, 16},
        {"double speed halves the sleep", {100, 50}, 1.0, 1, 10, kPlain, 20},
        {"a long frame is bounded", {100, 5000}, 1.0, 0, 10, kPlain, 500},
        {"the frame cannot be written yet", {100, 50}, 1.0, 0, 10, kNotWritable, 1},
        {"a redraw waits for the paint", {100, 50}, 1.0, 0, 10, kRedrawBehindPaint, 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestScene scene;
        std::string path = WriteAnim(dir, "a.ani", c.Delays, 0, 0x600);
        ObjHalf& h = ShowFrame0(scene, 2);
        h.AniMoveSpeed = c.Factor;
        AniMovePlayer p(&scene.Layer(1), AniMoveStart{path, 0, 0});
        Enter(p);
        ASSERT_TRUE(p.StepAfterSleep(kGate + 1)) << c.Name;
        ASSERT_EQ(h.AniMoveFrame, 1u) << c.Name;
        if (c.How != kRedrawBehindPaint) Shown(h);
        if (c.How == kRedrawBehindPaint) h.TransRedraw = 1;
        if (c.How == kNotWritable) TheCompositor.FrameBytes = kFrameOpen;
        GameSpeedLevel = c.Speed;
        ASSERT_TRUE(p.StepAfterSleep(kGate + c.StepAt)) << c.Name;
        GameSpeedLevel = 0;
        EXPECT_EQ(p.NextPassMs(), c.SleepMs) << c.Name;
        TheCompositor.FrameBytes = 0;
        if (c.How != kPlain || c.Speed != 0 || c.SleepMs >= 500) {
            p.End();
            continue;
        }
        // Woken at the end of the sleep, the frame is due exactly then.
        ASSERT_TRUE(p.StepAfterSleep(kGate + c.StepAt + c.SleepMs - 1)) << c.Name;
        EXPECT_EQ(h.AniMoveFrame, 1u) << c.Name;
        ASSERT_TRUE(p.StepAfterSleep(kGate + c.StepAt + c.SleepMs)) << c.Name;
        EXPECT_EQ(h.AniMoveFrame, 0u) << c.Name;
        p.End();
    }
}

// A hold is slept through until a wake: the animation clock stands still
// from the pass that saw the hold (its start woke the thread) to the pass
// its end woke, and runs on from there.
TEST_F(AniPlayer, AHoldSleptThroughStopsTheClockFromItsStartToItsEnd)
{
    enum Hold { kScreenEffect, kSkipOnAMarkedLayer };
    for (Hold hold : {kScreenEffect, kSkipOnAMarkedLayer}) {
        TempDir dir;
        TestScene scene;
        std::string path = WriteAnim(dir, "a.ani", {100, 50}, 0, 0x700);
        ObjHalf& h = ShowFrame0(scene, 2);
        scene.Layer(1).AniSkip = 1;
        AniMovePlayer p(&scene.Layer(1), AniMoveStart{path, 0, 0});
        Enter(p);
        ASSERT_TRUE(p.StepAfterSleep(kGate + 1)); // frame 1, frame 0 due at +50
        Shown(h);
        EXPECT_EQ(p.NextPassMs(), 50u);
        // The hold starts at +20, within that sleep.
        if (hold == kScreenEffect) ScreenEffectRunning = 1;
        else SkipRequest = 1;
        ASSERT_TRUE(p.StepAfterSleep(kGate + 20));
        EXPECT_EQ(p.NextPassMs(), 500u) << hold;
        ScreenEffectRunning = 0;
        SkipRequest = 0;
        // Its end woke the thread at +290: 270 ms held, 30 ms of frame 1 left.
        ASSERT_TRUE(p.StepAfterSleep(kGate + 290));
        EXPECT_EQ(p.NextPassMs(), 31u) << hold;
        ASSERT_TRUE(p.StepAfterSleep(kGate + 320));
        EXPECT_EQ(h.AniMoveFrame, 1u) << hold;
        ASSERT_TRUE(p.StepAfterSleep(kGate + 321));
        EXPECT_EQ(h.AniMoveFrame, 0u) << hold;
        p.End();
    }
}

// Each list entry is a two-frame file of 10 ms frames.
struct ListRun {
    TempDir Dir;
    TestScene Scene;
    ObjHalf* H = nullptr;

    ListRun(std::vector<std::pair<const char*, u32>> entries, u8 mode, u8 order)
    {
        H = &ShowFrame0(Scene, mode);
        for (size_t i = 0; i < entries.size(); ++i) {
            WriteAnim(Dir, entries[i].first, {10, 10}, 0, 0x1000u * u32(std::toupper(entries[i].first[0]) - 'A' + 1));
            std::snprintf(H->Playlist[i], kPlaylistNameSize, "%s", entries[i].first);
            H->PlayRepeats[i] = entries[i].second;
        }
        H->PlayOrder = order;
        Folder() = Dir / "";
        ResolveAniListEntry = [](const char* name) { return AniMoveStart{Folder() + name, 0, 0}; };
    }
    static std::string& Folder()
    {
        static std::string f;
        return f;
    }
    char Playing() const { return char(std::toupper(u8(H->Playlist[H->PlayIndex][0]))); }
    // The entries played, one per play of a file (the first is the one the
    // command loaded), over `plays` plays.
    std::string Run(u32 plays)
    {
        AniMovePlayer p(&Scene.Layer(1), AniMoveStart{Folder() + H->Playlist[0], 0, 0});
        Enter(p);
        std::string seen(1, Playing());
        u32 t = kGate + 1;
        while (seen.size() < plays && p.Step(t)) {
            if (H->AniMoveFrame == 0) {
                seen += Playing();
                // The frame drawn is the entry's own.
                if (H->FramePending) { EXPECT_EQ(PixelAt(H->Cg, 0, 0), 0x1000u * u32(Playing() - 'A' + 1)); }
            }
            H->FramePending = 0;
            t += 10;
        }
        p.End();
        return seen;
    }
    // The entries whose first frame is drawn after a start on the last
    // frame of `entry`, which had finished `count` plays before this one.
    std::string RunFromLast(u8 entry, u32 count, u32 plays)
    {
        H->PlayIndex = entry;
        H->PlayCount = count;
        H->AniMoveFrame = 1;
        AniMovePlayer p(&Scene.Layer(1), AniMoveStart{Folder() + H->Playlist[entry], 0, 0});
        Enter(p);
        std::string seen;
        for (u32 t = kGate + 1; seen.size() < plays && p.Step(t); t += 10) {
            if (H->AniMoveFrame == 0) seen += Playing();
            H->FramePending = 0;
        }
        p.End();
        return seen;
    }
};

TEST_F(AniPlayer, PlaylistOrders)
{
    struct Case {
        const char* Name;
        std::vector<std::pair<const char*, u32>> Entries;
        u8 Mode, Order;
        u32 Plays;
        const char* Seen;
    } cases[] = {
        {"order 1 looping", {{"a.ani", 2}, {"b.ani", 0}, {"c.ani", 0}}, 2, 1, 7, "AABCBCB"},
        {"order 0 looping", {{"a.ani", 0}, {"b.ani", 1}, {"c.ani", 0}}, 2, 0, 5, "ABCAB"},
        {"once, list order", {{"a.ani", 0}, {"b.ani", 2}, {"c.ani", 0}}, 1, 0, 10, "ABBC"},
        {"once, order 2 plays the entry's repeats", {{"a.ani", 3}, {"b.ani", 0}}, 1, 2, 10, "AAA"},
        {"once, order 7 goes on in list order", {{"a.ani", 0}, {"b.ani", 0}}, 1, 7, 10, "AB"},
        {"a missing entry plays as a stretch", {{"a.ani", 0}, {"missing", 0}, {"c.ani", 0}}, 1, 0, 10, "AMC"},
    };
    for (const Case& c : cases) {
        ListRun run(c.Entries, c.Mode, c.Order);
        if (std::string(c.Entries[1].first) == "missing") std::remove((run.Dir / "missing").c_str());
        EXPECT_EQ(run.Run(c.Plays), c.Seen) << c.Name;
        if (c.Mode == 1) { EXPECT_EQ(run.H->AniMoveMode, 0) << c.Name; }
    }
}

// A player started on an entry's last frame (a load, a layer change on it)
// goes on as the end of the file says: the play counts against the entry's
// repeats, and the next entry by the order comes.
TEST_F(AniPlayer, AStartOnAnEntrysLastFrameEndsThatPlay)
{
    const std::vector<std::pair<const char*, u32>> abc = {{"a.ani", 1}, {"b.ani", 1}, {"c.ani", 1}};
    struct Case {
        const char* Name;
        std::vector<std::pair<const char*, u32>> Entries;
        u8 Mode, Order, Entry;
        u32 Count; // plays of the entry finished before
        const char* Seen;
        u8 ModeAfter;
    } cases[] = {
        {"on A's last frame", abc, 2, 0, 0, 0, "BCA", 2},
        {"on B's last frame", abc, 2, 0, 1, 0, "CAB", 2},
        {"on C's last frame, order 0: back to A", abc, 2, 0, 2, 0, "ABC", 2},
        {"on C's last frame, order 1: back to B", abc, 2, 1, 2, 0, "BCB", 2},
        {"A played twice, in its first play", {{"a.ani", 2}, {"b.ani", 1}}, 2, 0, 0, 0, "ABA", 2},
        {"A played twice, in its second play", {{"a.ani", 2}, {"b.ani", 1}}, 2, 0, 0, 1, "BAA", 2},
        {"once, on B's last frame: C, then the end", abc, 1, 0, 1, 0, "C", 0},
        {"once, on the last entry's last frame: the end", abc, 1, 0, 2, 0, "", 0},
    };
    for (const Case& c : cases) {
        ListRun run(c.Entries, c.Mode, c.Order);
        EXPECT_EQ(run.RunFromLast(c.Entry, c.Count, 3), c.Seen) << c.Name;
        EXPECT_EQ(run.H->AniMoveMode, c.ModeAfter) << c.Name;
    }
}

TEST_F(AniPlayer, RandomOrdersNeverRepeatAnEntry)
{
    for (u8 order : {u8(2), u8(3)}) {
        SeedRandom(7);
        ListRun run({{"a.ani", 0}, {"b.ani", 0}, {"c.ani", 0}}, 2, order);
        std::string seen = run.Run(60);
        ASSERT_EQ(seen.size(), 60u);
        for (size_t i = 1; i < seen.size(); ++i) { EXPECT_NE(seen[i], seen[i - 1]) << int(order) << " " << seen; }
        if (order == 3) { EXPECT_EQ(seen.find('A', 1), std::string::npos) << seen; }
        EXPECT_NE(seen.find('B'), std::string::npos);
        EXPECT_NE(seen.find('C'), std::string::npos);
    }
}

TEST_F(AniPlayer, ShuffledOrdersPlayEveryEntryOncePerRound)
{
    for (u8 order : {u8(4), u8(5)}) {
        SeedRandom(11);
        ListRun run({{"a.ani", 0}, {"b.ani", 0}, {"c.ani", 0}, {"d.ani", 0}}, 2, order);
        std::string seen = run.Run(1 + 4 * 6);
        ASSERT_EQ(seen.size(), 25u);
        // Rounds after the first: order 4 all four entries, order 5 the
        // three after the first, which stays first.
        size_t round = order == 4 ? 4 : 3;
        size_t from = 4;
        while (from + round <= seen.size()) {
            std::string r = seen.substr(from, round);
            std::sort(r.begin(), r.end());
            EXPECT_EQ(r, order == 4 ? "ABCD" : "BCD") << int(order) << " " << seen;
            from += round;
        }
    }
}

} // namespace

namespace {

// The player bound to Half[1] goes on in Half[0] once the transition's end
// has moved the state there.
TEST_F(AniPlayer, TheStateIsFollowedIntoHalf0)
{
    TempDir dir;
    TestScene scene;
    std::string path = WriteAnim(dir, "a.ani", {10, 10, 10}, 0, 0x600);
    ObjHalf& back = scene.Put(1, 1, 2, 2, 0, 0, 0);
    back.SourceIsAnim = 1;
    back.AniMoveMode = 2;
    back.Trans = TransWindow{0, 0, 2, 2, 0.0};
    AniMovePlayer p(&scene.Layer(1), AniMoveStart{path, 0, 0});
    Enter(p);
    {
        CsHold render(RenderLock);
        ObjLayerEndTransition(scene.Layer(1));
    }
    ASSERT_TRUE(p.Step(kGate + 1));
    EXPECT_EQ(&p.Half(), &scene.Layer(1).Half[0]);
    EXPECT_EQ(scene.Layer(1).Half[0].AniMoveFrame, 1u);
    EXPECT_EQ(PixelAt(scene.Layer(1).Half[0].Cg, 0, 0), 0x601u);
    p.End();
}

} // namespace
