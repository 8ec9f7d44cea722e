// Pictures drawn from a small text description of shapes, for the demo game:
// its title, background, character and window frames are made this way so
// that every picture it shows comes from a readable source in the repository.
//
// One item a line, '#' starts a comment; colours are "R,G,B" or "R,G,B,A"
// (alpha 0 transparent .. 255 opaque, 255 when left out):
//   size W H                      the canvas (first; starts fully transparent)
//   offset X Y                    later shapes are moved by X, Y
//   fill C                        every pixel set to C
//   vgradient X Y W H C1 C2       top-to-bottom blend from C1 to C2
//   hgradient X Y W H C1 C2       left-to-right blend
//   rect X Y W H C
//   roundrect X Y W H R C         corners rounded with radius R
//   ellipse CX CY RX RY C
//   polygon C X1 Y1 X2 Y2 X3 Y3 ...   (even-odd filled)
//   stars N SEED X Y W H C        N single-pixel points from a fixed sequence
// A shape line may start with "cut": its pixels are replaced (colour and
// alpha, by coverage) instead of painted over, which punches holes.
// Edges are covered on a 4 x 4 grid per pixel in integer arithmetic, so the
// same source gives the same bytes with every compiler.
#pragma once
#include <string>
#include <vector>

#include "platform/plat_image.h"

struct DrawnPicture {
    PlatImage Image;          // 24-bit rows as the engine holds them
    std::vector<u8> Alpha;    // Width*Height, bottom row first
    bool Opaque = true;       // every alpha byte is 255
};

// Draws the description; false with "line N: ..." in error.
bool DrawPicture(const std::string& source, DrawnPicture& out, std::string& error);
