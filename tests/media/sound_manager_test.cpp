// The sound manager on the recording fake player, pass by pass: the fade
// arithmetic, the play sequences of both fade modes, the not-started form,
// the clamps, the voice links and ducking, and the releases of ended and
// stopped sounds.
#include <functional>
#include <gtest/gtest.h>

#include "media/sound_manager.h"
#include "tests/support/fake_sound.h"

namespace {

using Calls = std::vector<std::string>;

SoundChannel& Ch(u32 ch) { return TheSoundManager.Channels[ch]; }

TEST(SoundFade, WorkedCrossFadeIsExactInF32)
{
    FakeSound fs(2);
    SetChannelVolume(0, 80);
    ASSERT_TRUE(PlayChannelFile(0, "a.wav", 0, 0));
    fs.Passes(60);
    ASSERT_EQ(fs.Player(1).Volume, 80.0f);
    ASSERT_TRUE(PlayChannelFile(0, "b.wav", 0, 0));
    std::vector<f32> oldV, newV;
    for (int pass = 1; pass <= 52; ++pass) {
        fs.Passes(1);
        oldV.push_back(fs.Player(1).Volume);
        newV.push_back(fs.Player(2).Volume);
    }
    EXPECT_FLOAT_EQ(oldV[0], 78.8f);
    EXPECT_FLOAT_EQ(oldV[1], 77.6f);
    EXPECT_NEAR(oldV[49], 20.0000114, 1e-6);
    EXPECT_NEAR(oldV[50], 18.8000107, 1e-6);
    EXPECT_EQ(oldV[51], 0.0f);
    EXPECT_TRUE(fs.Player(1).Released);
    EXPECT_FLOAT_EQ(newV[0], 21.2f);
    EXPECT_LT(newV[49], 80.0f);
    EXPECT_EQ(newV[50], 80.0f);
    EXPECT_TRUE(IsChannelPlaying(0));
}

TEST(SoundFade, FadeInStartsAndLengths)
{
    struct Case {
        const char* Name;
        i32 CrossFade, FadeIn;
        u32 PassesTo80; // passes after the second play until the new sound is at 80
        f32 FirstPass;
    } cases[] = {
        {"cross-fade start 50", 50, 50, 52, 50.0f},
        {"fade-in time 0", 20, 0, 1, 80.0f},
        {"plain", 20, 50, 51, 21.2f},
    };
    for (const Case& c : cases) {
        FakeSound fs(1);
        SetChannelVolume(0, 80);
        SetChannelCrossFadeInVolume(0, c.CrossFade);
        SetChannelFadeInTime(0, c.FadeIn);
        PlayChannelFile(0, "a.wav", 0, 0);
        fs.Passes(60);
        PlayChannelFile(0, "b.wav", 0, 0);
        // Every new sound begins at the floor.
        EXPECT_EQ(fs.Player(2).Volume, 20.0f) << c.Name;
        fs.Passes(1);
        EXPECT_FLOAT_EQ(fs.Player(2).Volume, c.FirstPass) << c.Name;
        if (c.PassesTo80 > 1) {
            fs.Passes(c.PassesTo80 - 2);
            EXPECT_LT(fs.Player(2).Volume, 80.0f) << c.Name;
            fs.Passes(1);
        }
        EXPECT_EQ(fs.Player(2).Volume, 80.0f) << c.Name;
    }
}

TEST(SoundFade, CallOrderOfANewPlayer)
{
    for (u8 setup : {1, 0}) {
        FakeSound fs(1);
        InstanceSetupFlag = setup;
        SetChannelRepeat(0, 3);
        ASSERT_TRUE(PlayChannelFile(0, "a.wav", 0, 0));
        Calls want = setup ? Calls{"create#1 a.wav", "step1#1", "step2#1", "volume#1 20", "play#1 3"}
                           : Calls{"create#1 a.wav", "volume#1 20", "play#1 3"};
        EXPECT_EQ(fs.TakeCalls(), want) << int(setup);
    }
    InstanceSetupFlag = 1;
}

TEST(SoundFade, FixedFadeAndFadeOutZero)
{
    {
        FakeSound fs(1);
        SetChannelVolume(0, 80);
        SetChannelFadeInTime(0, 0);
        PlayChannelFile(0, "a.wav", 0, 0);
        fs.Passes(1);
        ASSERT_TRUE(StopChannel(0, 1));
        fs.Passes(1);
        EXPECT_FLOAT_EQ(fs.Player(1).Volume, 80.0f - 60.0f / 150.0f);
        fs.Passes(149);
        EXPECT_FALSE(fs.Player(1).Released);
        fs.Passes(2);
        EXPECT_TRUE(fs.Player(1).Released);
        EXPECT_FALSE(IsChannelPlaying(0));
    }
    {
        FakeSound fs(1);
        SetChannelFadeOutTime(0, 0);
        PlayChannelFile(0, "a.wav", 0, 0);
        fs.Passes(2);
        StopChannel(0, 0);
        fs.TakeCalls();
        fs.Passes(1);
        EXPECT_EQ(fs.TakeCalls(), (Calls{"volume#1 0", "stop#1", "release#1"}));
        EXPECT_FALSE(IsChannelPlaying(0));
        EXPECT_STREQ(Ch(0).File, "");
    }
}

TEST(SoundPlay, ThreePlaysInOneFadeOut)
{
    FakeSound fs(1);
    PlayChannelFile(0, "a.wav", 0, 0);
    fs.Passes(5);
    PlayChannelFile(0, "b.wav", 0, 0);
    fs.Passes(5);
    fs.TakeCalls();
    PlayChannelFile(0, "c.wav", 0, 0);
    // The first is cut off at once when the third takes its slot.
    Calls calls = fs.TakeCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 3), (Calls{"stop#1", "release#1", "create#3 c.wav"}));
    EXPECT_EQ(fs.Player(3).Volume, 20.0f);
    f32 b = fs.Player(2).Volume;
    fs.Passes(1);
    EXPECT_LT(fs.Player(2).Volume, b);
    EXPECT_GT(fs.Player(3).Volume, 20.0f);
}

TEST(SoundPlay, FadeModeWaitsForThePreviousSound)
{
    FakeSound fs(1);
    SetChannelFadeMode(0, 1);
    SetChannelVolume(0, 80);
    PlayChannelFile(0, "a.wav", 0, 0);
    fs.Passes(60);
    ASSERT_TRUE(PlayChannelFile(0, "b.wav", 0, 0));
    EXPECT_TRUE(IsChannelPlaying(0));
    EXPECT_FALSE(fs.Player(2).Played);
    u32 passes = 0;
    while (!fs.Player(1).Released && passes < 100) {
        fs.Passes(1);
        ++passes;
    }
    EXPECT_EQ(passes, 52u);
    // Started in the pass that released the old sound, from the floor.
    EXPECT_TRUE(fs.Player(2).Played);
    EXPECT_EQ(fs.Player(2).Volume, 20.0f);
    fs.Passes(1);
    EXPECT_FLOAT_EQ(fs.Player(2).Volume, 21.2f);
}

TEST(SoundPlay, SameFileTestAndFailedCreation)
{
    FakeSound fs(1);
    PlayChannelFile(0, "a.wav", 0, 0);
    fs.Passes(3);
    // The same file while it plays is left alone.
    EXPECT_TRUE(PlayChannelFile(0, "a.wav", 1, 0));
    EXPECT_EQ(fs.Newest(), 1);
    StopChannel(0, 0);
    // Fading out after its stop it no longer counts as playing that file:
    // asked for again, it starts afresh while the stopped one fades out.
    EXPECT_TRUE(PlayChannelFile(0, "a.wav", 1, 0));
    EXPECT_EQ(fs.Newest(), 2);
    fs.Passes(60);
    EXPECT_TRUE(fs.Player(1).Released);
    EXPECT_FALSE(fs.Player(2).Released);
    EXPECT_TRUE(IsChannelPlaying(0));
    // A missing file and a failed player refuse; the failure keeps the Last
    // names and clears the current ones.
    EXPECT_FALSE(PlayChannelFile(0, "missing.wav", 0, 0));
    EXPECT_FALSE(PlayChannelFile(0, "..\\a.wav", 0, 0));
    fs.FailCreate = true;
    EXPECT_FALSE(PlayChannel(0, "shown", "b.wav", 4, 8, 0, 0));
    char name[kNameField], last[kNameField];
    ASSERT_TRUE(GetChannelNames(0, name, last));
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(last, "shown");
    EXPECT_FALSE(IsChannelPlaying(0));
    EXPECT_FALSE(PlayChannelFile(1, "a.wav", 0, 0));
}

TEST(SoundPlay, NotStartedForm)
{
    FakeSound fs(2, {"a.wav"}, false);
    SetChannelRepeat(0, kSoundRepeatEndless);
    EXPECT_FALSE(PlayChannelFile(0, "a.wav", 0, 0));
    EXPECT_TRUE(IsChannelPlaying(0));
    EXPECT_FALSE(PlayChannelFile(1, "a.wav", 0, 0));
    EXPECT_FALSE(IsChannelPlaying(1));
    EXPECT_FALSE(StopChannel(0, 0));
    EXPECT_FALSE(IsChannelPlaying(0));
    // The setters work as usual; nothing reaches a player.
    EXPECT_TRUE(SetChannelFadeMode(0, 1));
    EXPECT_EQ(fs.TakeCalls(), Calls{});
}

TEST(SoundSettings, Clamps)
{
    FakeSound fs(2);
    SetChannelVolume(0, 150);
    EXPECT_EQ(TheSoundManager.Volumes[0], 100.0f);
    SetChannelVolume(0, -5);
    EXPECT_EQ(TheSoundManager.Volumes[0], 0.0f);
    SetChannelCrossFadeInVolume(0, 5);
    EXPECT_EQ(Ch(0).CrossFadeStart, 20.0f);
    SetChannelCrossFadeInVolume(0, 500);
    EXPECT_EQ(Ch(0).CrossFadeStart, 100.0f);
    SetChannelFadeOutTime(0, -1);
    EXPECT_EQ(Ch(0).FadeOutTicks, 50);
    SetChannelFadeInTime(0, -7);
    EXPECT_EQ(Ch(0).FadeInTicks, 50);
    SetVoiceLinkVolume(-3);
    EXPECT_EQ(VoiceLinkVolume, 0.0f);
    SetVoiceLinkVolume(300);
    EXPECT_EQ(VoiceLinkVolume, 100.0f);
    SetMasterVolume(50);
    SetChannelVolume(1, 60);
    PlayChannelFile(1, "a.wav", 0, 0);
    EXPECT_EQ(Ch(1).Cur->Target, 30.0f);
    // Every channel operation refuses a channel out of range.
    EXPECT_FALSE(SetChannelRepeat(2, 0));
    EXPECT_FALSE(SetChannelFadeInTime(2, 0));
    EXPECT_FALSE(SetChannelFadeOutTime(2, 0));
    EXPECT_FALSE(SetChannelFadeMode(2, 0));
    EXPECT_FALSE(SetChannelCrossFadeInVolume(2, 0));
    EXPECT_FALSE(StopChannel(2, 0));
    EXPECT_FALSE(IsChannelPlaying(2));
    EXPECT_FALSE(ReplayChannel(2, 0));
}

TEST(SoundVoiceLinks, ListAndVoiceChannel)
{
    FakeSound fs(2);
    EXPECT_TRUE(AddVoiceLink(1));
    EXPECT_TRUE(AddVoiceLink(1));
    EXPECT_FALSE(AddVoiceLink(0));
    ClearVoiceLinks();
    EXPECT_FALSE(AddVoiceLink(2));
    EXPECT_TRUE(AddVoiceLink(0));
    EXPECT_FALSE(SetVoiceChannel(2));
    EXPECT_TRUE(SetVoiceChannel(1));
}

// Channel 0 music, channel 1 voice, the music linked at level 10.
struct Ducking : FakeSound {
    Ducking() : FakeSound(2)
    {
        SetChannelRepeat(0, kSoundRepeatEndless);
        SetChannelVolume(0, 80);
        SetChannelCrossFadeInVolume(0, 60);
        SetVoiceChannel(1);
        AddVoiceLink(0);
        SetVoiceLinkVolume(10);
        PlayChannelFile(0, "a.wav", 0, 0);
        Passes(60);
    }
};

TEST(SoundVoiceLinks, MusicDucksUnderTheVoiceAndRises)
{
    Ducking d;
    ASSERT_EQ(d.Player(1).Volume, 80.0f);
    PlayChannelFile(1, "b.wav", 0, 0);
    d.Passes(1);
    EXPECT_EQ(d.Player(1).Volume, 10.0f);
    d.Passes(20);
    EXPECT_EQ(d.Player(1).Volume, 10.0f);
    // The voice ends: the music rises from the floor's start level of its
    // last play (20) by (80 - 20) / 50 a pass.
    d.Player(2).Playing = false;
    d.Passes(1);
    EXPECT_FALSE(IsChannelPlaying(1));
    d.Passes(1);
    EXPECT_EQ(d.Player(1).Volume, 20.0f);
    d.Passes(1);
    EXPECT_FLOAT_EQ(d.Player(1).Volume, 21.2f);
}

TEST(SoundVoiceLinks, StopDuringTheVoiceIsCarriedOutAtOnce)
{
    Ducking d;
    PlayChannelFile(1, "b.wav", 0, 0);
    d.Passes(2);
    StopChannel(0, 0);
    d.Passes(1);
    EXPECT_TRUE(d.Player(1).Released);
    EXPECT_FALSE(IsChannelPlaying(0));
    EXPECT_STREQ(Ch(0).File, "");
}

TEST(SoundVoiceLinks, AStoppingMusicIsSilencedNotRaised)
{
    // A play that fails during the voice leaves the music with its stop
    // asked on a channel no longer marked playing: the link turns it down
    // to silence, and it is released, instead of holding it at the link's
    // level (above its own when the link is louder).
    Ducking d;
    SetChannelVolume(0, 20);
    SetVoiceLinkVolume(100);
    PlayChannelFile(1, "b.wav", 0, 0);
    d.Passes(1);
    EXPECT_EQ(d.Player(1).Volume, 20.0f);
    d.FailCreate = true;
    EXPECT_FALSE(PlayChannelFile(0, "c.wav", 0, 0));
    d.Passes(1);
    EXPECT_EQ(d.Player(1).Volume, 0.0f);
    EXPECT_TRUE(d.Player(1).Released);
}

TEST(SoundVoiceLinks, NothingSoundsAboveItsHeldLevelBeforeAPass)
{
    // What a play or a volume change gives the player at once, before the
    // fade thread's next pass: never above the level the channel is held
    // at (a new sound begins at the floor only when that is not above it).
    struct Case {
        const char* Name;
        std::function<void()> Change;
        int Player; // whose level is read
        f32 Level, AfterPass;
    } cases[] = {
        {"a play under a muted master",
         [] {
             SetMasterVolume(0);
             PlayChannelFile(0, "c.wav", 0, 0);
         },
         3, 0.0f, 0.0f},
        {"a play at channel level 10", [] {
             SetChannelVolume(0, 10);
             PlayChannelFile(0, "c.wav", 0, 0);
         },
         3, 10.0f, 10.0f},
        {"a play at channel level 80 under a link at 100",
         [] {
             SetVoiceLinkVolume(100);
             PlayChannelFile(0, "c.wav", 0, 0);
         },
         3, 20.0f, 80.0f},
        {"a play ducked by a link at 5",
         [] {
             SetVoiceLinkVolume(5);
             PlayChannelFile(0, "c.wav", 0, 0);
         },
         3, 5.0f, 5.0f},
        {"the music turned up during the voice",
         [] {
             SetVoiceLinkVolume(50);
             SetChannelVolume(0, 100);
         },
         1, 50.0f, 50.0f},
        {"the master turned up during the voice",
         [] {
             SetVoiceLinkVolume(50);
             SetChannelVolume(0, 100);
             SetMasterVolume(60);
         },
         1, 30.0f, 30.0f},
    };
    for (const Case& c : cases) {
        Ducking d;
        PlayChannelFile(1, "b.wav", 0, 0);
        d.Passes(1);
        c.Change();
        EXPECT_FLOAT_EQ(d.Player(c.Player).Volume, c.Level) << c.Name;
        d.Passes(1);
        EXPECT_FLOAT_EQ(d.Player(c.Player).Volume, c.AfterPass) << c.Name;
    }
}

TEST(SoundVoiceLinks, NoValidVoiceChannelDucksNothing)
{
    Ducking d;
    SetVoiceChannel(2);
    PlayChannelFile(1, "b.wav", 0, 0);
    d.Passes(5);
    EXPECT_EQ(d.Player(1).Volume, 80.0f);
}

// Faults mended where a literal reading leaves a channel stuck or a stopped
// voice playing.
TEST(SoundMended, EndedBeforeSeenIsReleased)
{
    FakeSound fs(1);
    PlayChannelFile(0, "a.wav", 0, 0);
    fs.Player(1).Playing = false; // ended before the first pass saw it
    fs.Passes(1);
    EXPECT_TRUE(fs.Player(1).Released);
    EXPECT_FALSE(IsChannelPlaying(0));
}

TEST(SoundMended, StopOnAWaitingSoundHolds)
{
    struct Case {
        const char* Name;
        i32 FadeIn; // 0: the waiting sound is at full level, so the old one reaches 0 first
    } cases[] = {{"old reaches 0 first", 0}, {"waiting reaches 0 first", 50}};
    for (const Case& c : cases) {
        FakeSound fs(1);
        SetChannelFadeMode(0, 1);
        SetChannelFadeInTime(0, c.FadeIn);
        SetChannelVolume(0, 80);
        PlayChannelFile(0, "a.wav", 0, 0);
        fs.Passes(60);
        PlayChannelFile(0, "b.wav", 0, 0);
        if (c.FadeIn == 0) fs.Passes(1);
        StopChannel(0, 0);
        fs.Passes(200);
        EXPECT_FALSE(fs.Player(2).Played) << c.Name;
        EXPECT_TRUE(fs.Player(2).Released) << c.Name;
        EXPECT_FALSE(IsChannelPlaying(0)) << c.Name;
    }
}

TEST(SoundMended, PlayForgetsTheStopLeftOnItsSlot)
{
    // The slot of the sound from two plays ago still carries its stop; the
    // new waiting sound must play once the previous one has ended.
    FakeSound fs(1);
    SetChannelFadeMode(0, 1);
    PlayChannelFile(0, "a.wav", 0, 0);
    fs.Passes(60);
    StopChannel(0, 0);
    PlayChannelFile(0, "b.wav", 0, 0);
    fs.Passes(200);
    EXPECT_TRUE(fs.Player(2).Played);
    EXPECT_FALSE(fs.Player(2).Released);
    EXPECT_TRUE(IsChannelPlaying(0));
}

TEST(SoundMended, VoiceLinkReleaseStartsTheWaitingSound)
{
    Ducking d;
    SetChannelFadeMode(0, 1);
    PlayChannelFile(0, "c.wav", 0, 0); // waits for the music's first sound
    ASSERT_FALSE(d.Player(2).Played);
    PlayChannelFile(1, "b.wav", 0, 0);
    d.Passes(1);
    EXPECT_TRUE(d.Player(1).Released);
    EXPECT_TRUE(d.Player(2).Played);
    EXPECT_TRUE(IsChannelPlaying(0));
}

TEST(SoundManager, SecondShutdownReleasesNothingMore)
{
    FakeSound fs(1);
    PlayChannelFile(0, "a.wav", 0, 0);
    fs.TakeCalls();
    SoundManagerShutdown();
    EXPECT_EQ(fs.TakeCalls(), (Calls{"release#1", "uninitialize"}));
    SoundManagerShutdown();
    EXPECT_EQ(fs.TakeCalls(), Calls{});
    EXPECT_FALSE(IsChannelPlaying(0));
}

} // namespace
