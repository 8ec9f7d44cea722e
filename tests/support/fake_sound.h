// A recording fake of the player layer for the sound manager's tests: every
// call is logged in order, each player keeps its volume and whether it
// still plays, and the manager's fade thread stays off so that a test runs
// the passes itself.
#pragma once
#include <string>
#include <vector>

#include "media/sound_manager.h"
#include "test_game.h"

struct FakePlayer {
    int Id = 0;
    std::string Path;
    u32 Offset = 0, Size = 0;
    bool Playing = true; // true from creation, as the contract says
    bool Played = false;
    bool Released = false;
    f32 Volume = -1;
    u32 Repeat = 0;
};

struct FakeSound {
    // Starts the manager on the fake with count channels over a sound folder
    // (its own, or the one given) that holds the given files (empty files:
    // the fake reads nothing).
    explicit FakeSound(u32 count, const std::vector<std::string>& files = {"a.wav", "b.wav", "c.wav"},
                       bool deviceOpens = true, const std::string& folder = "");
    ~FakeSound();
    FakeSound(const FakeSound&) = delete;
    FakeSound& operator=(const FakeSound&) = delete;

    // The calls since the last take: "create a.wav", "step1", "step2",
    // "volume 20", "play 0", "stop", "release", each with the player's id
    // after a '#' ("play#2 0").
    std::vector<std::string> TakeCalls();
    FakePlayer& Player(int id) { return Players.at(size_t(id - 1)); }
    // The newest player's id (0 when none was made).
    int Newest() const { return int(Players.size()); }
    void Passes(u32 n);

    TempDir Folder;
    std::vector<FakePlayer> Players;
    std::vector<std::string> Calls;
    bool FailCreate = false;
};
extern FakeSound* TheFakeSound;
