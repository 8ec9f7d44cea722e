// Movies in headless runs of the engine program: the frame shows at its
// placement over the game in the screenshot, the waits end at the movie's
// end, on a click and (VideoWait only) in skip mode, the mouse is captured
// while the cursor is over the movie, saving is refused while the window is
// open, and a file that does not play is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "platform/plat_movie.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

// The game screen is 64 x 48 and draws nothing (black); movies are 32 x 24.
std::string GameText() { return MinimalSysDatText("Movies") + "VideoFolder = mov\nDIKazu = 8\nSoundChannelKazu = 2\n"; }

const char* const kTail = "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n";

void WriteMovie(const TempDir& game, const std::string& name, f64 seconds, u32 colour, f64 tone = 440)
{
    PlatMovieSpec s;
    s.Width = 32;
    s.Height = 24;
    s.Fps = 10;
    s.Seconds = seconds;
    s.Colours = {colour};
    s.ToneHz = tone;
    std::filesystem::create_directories(game / "mov");
    ASSERT_TRUE(PlatWriteTestMovie(game / ("mov/" + name), s));
}

struct MovieRun {
    EngineRun Run;
    std::map<std::string, std::string> State;
};

// Runs the script body (after SetDisplay and Disp) with a 10-second red
// "long.avi" and a half-second blue "short.avi" (no sound) in the movie
// folder; the autoplay lines end with the state written to state.txt and
// the game quit.
MovieRun RunMovies(const std::string& body, const std::string& autoplay, const TempDir& work,
                   const std::function<void(const TempDir&)>& extraFiles = {})
{
    TempDir game;
    WriteSystemDat(game.Path, GameText());
    WriteMovie(game, "Long.avi", 10, 0xFF0000);
    WriteMovie(game, "short.avi", 0.5, 0x0000FF, 0);
    if (extraFiles) extraFiles(game);
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\nDisp\n" + body + kTail +
                               "@save:\nLocalSaveCreate 16, 12\nLocalSave \"slot.sav\"\nreturn\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.WorkDir = work.Path;
    o.Autoplay = autoplay + "save-state state.txt\nquit\n";
    MovieRun r;
    r.Run = RunEngine(o);
    r.State = StateLines(ReadTextFile(work / "state.txt"));
    return r;
}

// The screenshot's pixel (x, y from the top) as 0xRRGGBB.
u32 Pixel(const PlatImage& img, u32 x, u32 y)
{
    const u8* p = &img.Bgr[size_t(img.Height - 1 - y) * img.Stride + size_t(x) * 3];
    return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
}

bool Near(u32 a, u32 b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -16 || d > 16) return false;
    }
    return true;
}

TEST(VideoRun, TheFrameShowsAtItsPlacementOverTheGame)
{
    struct Case {
        const char* Name;
        std::string Play;
        Rect Inside; // game pixels; the rest is the black game
    } cases[] = {
        {"PlayVideo fills the game screen", "PlayVideo \"long.avi\"\n", Rect{0, 0, 64, 48}},
        {"PlayVideoPos takes left, top, right, bottom", "PlayVideoPos 16, 8, 48, 40, \"LONG.AVI\"\n",
         Rect{16, 8, 48, 40}},
        {"an empty rectangle gives the movie's own size at the top left", "PlayVideoPos 30, 30, 10, 10, \"long.avi\"\n",
         Rect{0, 0, 32, 24}},
    };
    for (const Case& c : cases) {
        TempDir work;
        MovieRun r = RunMovies(c.Play + "VideoWait\n", "wait-input\nshot shot.png\n", work);
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        std::string bytes = ReadTextFile(work / "shot.png");
        PlatImage img;
        ASSERT_TRUE(PlatDecodeImage(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), img)) << c.Name;
        ASSERT_EQ(img.Width, 64u);
        u32 wrong = 0;
        for (u32 y = 0; y < img.Height; ++y)
            for (u32 x = 0; x < img.Width; ++x) {
                bool in = i32(x) >= c.Inside.left && i32(x) < c.Inside.right && i32(y) >= c.Inside.top &&
                          i32(y) < c.Inside.bottom;
                wrong += !Near(Pixel(img, x, y), in ? 0xFF0000 : 0x000000);
            }
        EXPECT_EQ(wrong, 0u) << c.Name << ": (0,0) is " << std::hex << Pixel(img, 0, 0) << ", (20,12) is "
                             << Pixel(img, 20, 12);
    }
}

TEST(VideoRun, PlayModeIsOneWhilePlayingAndZeroAtTheEndWithTheWindowOpen)
{
    TempDir work;
    MovieRun r = RunMovies("PlayVideo \"short.avi\"\n"
                           "GetVideoPlayMode DI[0]\n"
                           "VideoWait\n"
                           "GetVideoPlayMode DI[1]\n"
                           "Call @save\n"
                           "ReleaseVideo\n"
                           "GetVideoPlayMode DI[3]\n"
                           "Call @save\n"
                           "[] = Num DI[2], 1\n"
                           "StopInput\n",
                           "wait-input\nwait 1000\nwait-input\n", work);
    // The first wait for the player is VideoWait's; the half-second movie
    // then ends by itself. The first save is refused (the window is still
    // open), the one after ReleaseVideo is not.
    EXPECT_EQ(r.Run.Status, 0) << r.Run.Stderr;
    EXPECT_EQ(r.State["DI[0]"], "1");
    EXPECT_EQ(r.State.count("DI[1]"), 0u) << "0 at the end";
    EXPECT_EQ(r.State.count("DI[3]"), 0u);
    EXPECT_EQ(r.State["DI[2]"], "1");
    std::vector<std::string> expected = {"現在セーブ不可能処理状態です", "ローカルデータのセーブに失敗しました"};
    EXPECT_EQ(MessageLines(r.Run.Stderr), expected) << r.Run.Stderr;
}

TEST(VideoRun, TheSoundPlaysAtTheMovieVolume)
{
    // The writer's tone peaks at 0.3 of full scale; the gain is the volume
    // over 1000, clamped, apart from the channel and master volumes.
    const double tone = 0.3 * 32767;
    struct Case {
        const char* Name;
        std::string Before;
        double Peak;
    } cases[] = {
        {"the volume at start-up", "", tone},
        {"half", "SetVideoVolume 500\n", tone / 2},
        {"above 1000 is full", "SetVideoVolume 3000\n", tone},
        {"0 is silent", "SetVideoVolume 0\n", 0},
        {"a negative volume is silent", "SetVideoVolume -20\n", 0},
        {"kept across movies, untouched by the master volume",
         "SetVideoVolume 250\nPlayVideo \"short.avi\"\nReleaseVideo\nAudioVolumeMain 10\n", tone / 4},
    };
    for (const Case& c : cases) {
        TempDir work;
        MovieRun r = RunMovies(c.Before + "PlayVideo \"long.avi\"\nVideoWait\n",
                               "wait-input\nwait 600\nsound-capture movie.wav\n", work);
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        EXPECT_NEAR(CapturePeak(work / "movie.wav"), c.Peak, tone * 0.03) << c.Name;
    }
}

TEST(VideoRun, TheWaitsEndOnAClickAndVideoWaitInSkipMode)
{
    struct Case {
        const char* Name;
        std::string Body; // DI[0] := 1 after the wait, then a wait for the player
        std::string Autoplay;
        bool Ended;
    } cases[] = {
        {"VideoWait ends on a click", "PlayVideo \"long.avi\"\nVideoWait\n", "wait-input\nclick\nwait-input\n", true},
        {"VideoWaitNotSkip ends on a click", "PlayVideo \"long.avi\"\nVideoWaitNotSkip\n",
         "wait-input\nclick\nwait-input\n", true},
        {"VideoWait ends in skip mode", "SkipStart\nPlayVideo \"long.avi\"\nVideoWait\n", "wait-input\n", true},
        {"VideoWaitNotSkip goes on in skip mode", "SkipStart\nPlayVideo \"long.avi\"\nVideoWaitNotSkip\n",
         "wait-input\n", false},
        {"the waits end at once without a movie", "VideoWaitNotSkip\nVideoWait\n", "wait-input\n", true},
    };
    for (const Case& c : cases) {
        TempDir work;
        MovieRun r = RunMovies(c.Body + "[] = Num DI[0], 1\nSkipStop\nStopInputNotSkip\n", c.Autoplay, work);
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        EXPECT_EQ(r.State.count("DI[0]"), c.Ended ? 1u : 0u) << c.Name;
        if (c.Ended) {
            EXPECT_EQ(r.State.count("MouseCaptureCount"), 0u) << c.Name << ": the mouse is not left captured";
        }
    }
}

TEST(VideoRun, TheWaitCapturesTheMouseWhileTheCursorIsOverTheMovie)
{
    TempDir work;
    MovieRun r = RunMovies("PlayVideoPos 16, 8, 48, 40, \"long.avi\"\nVideoWaitNotSkip\n[] = Num DI[0], 1\nStopInput\n",
                           // Each state once the script has seen the move.
                           "wait-input\nmove 20 20\nwait-input\nsave-state over.txt\n"
                           "move 2 2\nwait-input\nsave-state beside.txt\n"
                           "move 47 39\nwait-input\nsave-state corner.txt\n"
                           "move 48 20\nwait-input\nsave-state right.txt\n"
                           "move 20 20\nwait-input\nclick 20 20\nwait-input\n",
                           work);
    EXPECT_EQ(r.Run.Status, 0) << r.Run.Stderr;
    EXPECT_EQ(StateLines(ReadTextFile(work / "over.txt"))["MouseCaptureCount"], "1");
    EXPECT_EQ(StateLines(ReadTextFile(work / "beside.txt")).count("MouseCaptureCount"), 0u);
    EXPECT_EQ(StateLines(ReadTextFile(work / "corner.txt"))["MouseCaptureCount"], "1") << "right and bottom are outside";
    EXPECT_EQ(StateLines(ReadTextFile(work / "right.txt")).count("MouseCaptureCount"), 0u);
    EXPECT_EQ(r.State["DI[0]"], "1");
    EXPECT_EQ(r.State.count("MouseCaptureCount"), 0u) << "one release at the end";
}

TEST(VideoRun, SavingIsRefusedWhileTheMovieWindowIsOpen)
{
    const std::vector<std::string> refused = {"現在セーブ不可能処理状態です", "ローカルデータのセーブに失敗しました"};
    struct Case {
        const char* Name;
        std::string Body; // then a local save
        bool Refused;
    } cases[] = {
        {"a movie open", "PlayVideo \"long.avi\"\n", true},
        {"a movie released", "PlayVideo \"long.avi\"\nReleaseVideo\n", false},
        {"two PlayVideo, one ReleaseVideo", "PlayVideo \"long.avi\"\nPlayVideo \"short.avi\"\nReleaseVideo\n", false},
        {"two PlayVideo", "PlayVideo \"long.avi\"\nPlayVideo \"short.avi\"\n", true},
        {"a stray ReleaseVideo first", "ReleaseVideo\nPlayVideo \"long.avi\"\n", true},
        {"ReleaseVideo twice", "PlayVideo \"long.avi\"\nReleaseVideo\nReleaseVideo\n", false},
    };
    for (const Case& c : cases) {
        TempDir work;
        MovieRun r = RunMovies(c.Body + "Call @save\nStopInput\n", "wait-input\n", work);
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        EXPECT_EQ(MessageLines(r.Run.Stderr), c.Refused ? refused : std::vector<std::string>{}) << c.Name;
    }
}

TEST(VideoRun, AFileThatDoesNotPlayIsReportedAndTheWaitEnds)
{
    const std::string longName(300, 'a');
    struct Case {
        const char* Name;
        std::string Play;
        std::string Message;
    } cases[] = {
        {"a missing file", "PlayVideo \"none.avi\"", "PlayVideo:　ファイル「none.avi」が見つかりません"},
        {"a name that leaves the movie folder", "PlayVideoPos 0, 0, 32, 24, \"..\\\\outside.avi\"",
         "PlayVideoPos:　ファイル「..\\outside.avi」が見つかりません"},
        {"a name too long", "PlayVideo \"" + longName + "\"", "PlayVideo:　ファイル「" + longName + "」が見つかりません"},
        {"a file that does not decode", "PlayVideo \"bad.avi\"", "PlayVideo:　ファイル「bad.avi」が見つかりません"},
        {"a folder", "PlayVideo \"sub\"", "PlayVideo:　ファイル「sub」が見つかりません"},
    };
    for (const Case& c : cases) {
        TempDir work;
        MovieRun r = RunMovies(c.Play + "\nGetVideoPlayMode DI[1]\nVideoWait\n[] = Num DI[0], 1\nStopInput\n",
                               "wait-input\n", work, [](const TempDir& game) {
                                   WriteMovie(game, "outside.avi", 1, 0xFF0000);
                                   WriteTextFile(game / "mov/bad.avi", "RIFF....AVI LIST not a movie at all");
                                   std::filesystem::create_directories(game / "mov/sub");
                               });
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        EXPECT_EQ(MessageLines(r.Run.Stderr), std::vector<std::string>{c.Message}) << c.Name;
        EXPECT_EQ(r.State["DI[0]"], "1") << c.Name << ": the wait ended";
        EXPECT_EQ(r.State.count("DI[1]"), 0u) << c.Name << ": the mode is stopped";
    }
}

// Damaged movies: the movie library's own lines never reach the player's
// terminal; in debug mode they are the engine's diagnostics, each marked as
// the library's.
TEST(VideoRun, TheLibrarysLogIsDroppedAndInDebugModeMarked)
{
    auto damage = [](const TempDir& game, const std::string& name, bool cut) {
        WriteMovie(game, "whole.avi", 1, 0x00FF00);
        std::vector<u8> bytes;
        ASSERT_TRUE(PlatReadFile(game / "mov/whole.avi", bytes));
        for (size_t i = 200; i < bytes.size(); i += 97) bytes[i] ^= 0x5A;
        if (cut) bytes.resize(bytes.size() / 3);
        WriteBytesFile(game / ("mov/" + name), bytes);
    };
    struct Case {
        const char* Name;
        const char* File;
        bool Debug;
    } cases[] = {
        {"a header that does not parse", "bad.avi", false},
        {"damaged frames", "damaged.avi", false},
        {"damaged and cut short", "cut.avi", false},
        {"a header that does not parse, in debug mode", "bad.avi", true},
        {"damaged frames, in debug mode", "damaged.avi", true},
    };
    for (const Case& c : cases) {
        TempDir work;
        // A click ends the wait of a movie that plays, or the first StopInput
        // after one that does not. A click that lands in the middle of a pass
        // is still seen in the next one, where it would end the second
        // StopInput too: it is dropped between them, so that the last one
        // waits for the runner's end.
        MovieRun r = RunMovies("PlayVideo \"" + std::string(c.File) +
                                   "\"\nVideoWait\n[] = Num DI[0], 1\nStopInput\nClearKeyPushDT\nStopInput\n",
                               "wait-input\nwait 300\nclick\nwait-input\n", work, [&](const TempDir& game) {
                                   WriteTextFile(game / "mov/bad.avi", "RIFF....AVI LIST not a movie at all");
                                   damage(game, "damaged.avi", false);
                                   damage(game, "cut.avi", true);
                                   if (c.Debug)
                                       WriteDeveloperFile(game.Path,
                                                          "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n");
                               });
        EXPECT_EQ(r.Run.Status, 0) << c.Name << "\n" << r.Run.Stderr;
        EXPECT_EQ(r.State["DI[0]"], "1") << c.Name << ": the wait ended";
        std::vector<std::string> library, other;
        size_t start = 0;
        for (size_t end; (end = r.Run.Stderr.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = r.Run.Stderr.substr(start, end - start);
            if (line.rfind("message: ", 0) == 0) continue;
            (line.rfind("vanu: movie: [", 0) == 0 ? library : other).push_back(line);
        }
        EXPECT_EQ(other, std::vector<std::string>{}) << c.Name;
        if (c.Debug) EXPECT_FALSE(library.empty()) << c.Name << ": the library said nothing";
        else EXPECT_EQ(library, std::vector<std::string>{}) << c.Name;
    }
}

} // namespace
