// Scenes over every layer path and whole-screen mode of the paint pass, and
// the areas they are repainted through, for the tests that hold frames
// composed in bands to the bytes of one band.
#pragma once
#include <string>
#include <vector>

#include "gfx/cg_buffer.h"
#include "tests/support/scene.h"

struct BandScene {
    const char* Name;
    // Puts the layers and paints the frames up to the one compared.
    void (*Build)(TestScene& s);
};
struct BandArea {
    const char* Name;
    Rect Area; // empty: the frames of Build alone
};

constexpr u32 kBandSceneW = 64, kBandSceneH = 48;
const std::vector<BandScene>& BandScenes();
const std::vector<BandArea>& BandAreas();

// Builds the scene on a fresh screen with frames composed in the given
// bands (of any size); for an area, then changes every picture's pixels
// and the background and repaints that area alone. Returns the back
// buffer's pixel bytes (empty when a frame was not taken).
std::vector<u8> ComposeInBands(const BandScene& scene, const BandArea& area, u32 bands);
