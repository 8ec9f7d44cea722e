// The shape drawer behind "vanu-picture draw": a canvas of straight
// (not premultiplied) RGBA pixels, top row first, painted shape by shape.
#include "picture_draw.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "picture_tools.h"

namespace {

// Subsamples per pixel side; coordinates are kept in eighths of a pixel so
// that subsample centres (odd eighths) never fall on a shape's edge.
constexpr i64 kSub = 4;
// The 4 subsample centres of a pixel lie two eighths apart: pixel 2 spans 16 to 24 and is sampled
// at 17, 19, 21 and 23.
constexpr i64 kUnit = 8;
// The largest canvas side and ellipse radius; coordinates may lie up to four
// times as far out. The ellipse test's products then stay within 64 bits.
constexpr i32 kMaxSide = 4096;

struct Rgba {
    u8 R = 0, G = 0, B = 0, A = 0;
};

// An empty Px means that no size line has been accepted yet. After that it holds W * H pixels,
// with pixel (x, y) at y * W + x.
struct Canvas {
    i32 W = 0, H = 0;
    std::vector<Rgba> Px; // top row first
};

struct Box {
    i32 X0, Y0, X1, Y1; // pixels, end exclusive
};

// Blends from towards to by num/den, rounded to nearest: Mix(0, 255, 4, 16) is (1020 + 8) / 16 =
// 64. num must not exceed den, or den - num wraps round.
u8 Mix(u8 from, u8 to, u32 num, u32 den) { return u8((from * (den - num) + to * num + den / 2) / den); }

// Paints c over the pixel with the covered share cov/16 (source over), or
// replaces the pixel by that share when cut is set.
void Put(Rgba& d, Rgba c, u32 cov, bool cut)
{
    // 16 subsamples, so cov runs from 0 to 16.
    constexpr u32 full = kSub * kSub;
    if (cut) {
        d = Rgba{Mix(d.R, c.R, cov, full), Mix(d.G, c.G, cov, full), Mix(d.B, c.B, cov, full),
                 Mix(d.A, c.A, cov, full)};
        return;
    }
    // The source alpha is scaled by coverage first: an opaque colour on 8 of 16 subsamples gives
    // (2040 + 8) / 16 = 128. Leaving early at 0 also keeps outA255 above zero for the division
    // below.
    u32 as = (c.A * cov + full / 2) / full;
    if (!as) return;
    u32 keep = d.A * (255 - as);                // destination weight, scaled by 255
    u32 outA255 = as * 255 + keep;              // result alpha, scaled by 255
    // Each colour is weighted by its own alpha, because the canvas is not premultiplied. Over a
    // fully transparent pixel keep is 0, so the source colour comes through unchanged instead of
    // being darkened by the hidden one.
    auto ch = [&](u8 s, u8 dd) { return u8((s * as * 255 + dd * keep + outA255 / 2) / outA255); };
    d = Rgba{ch(c.R, d.R), ch(c.G, d.G), ch(c.B, d.B), u8((outA255 + 127) / 255)};
}

// Visits every pixel of the box that the shape covers; inside(x8, y8) tests
// one subsample centre in eighths of a pixel.
template <class F> void Cover(Canvas& cv, Box b, Rgba c, bool cut, F inside)
{
    // Clipping to the canvas first lets shapes lie partly or wholly outside it. A box that ends at
    // or before its start, such as one with a negative width, simply visits no pixel.
    b.X0 = std::max(b.X0, 0), b.Y0 = std::max(b.Y0, 0);
    b.X1 = std::min(b.X1, cv.W), b.Y1 = std::min(b.Y1, cv.H);
    for (i32 y = b.Y0; y < b.Y1; ++y)
        for (i32 x = b.X0; x < b.X1; ++x) {
            u32 cov = 0;
            for (i64 j = 0; j < kSub; ++j)
                for (i64 i = 0; i < kSub; ++i)
                    cov += inside(kUnit * x + 2 * i + 1, kUnit * y + 2 * j + 1) ? 1 : 0;
            if (cov) Put(cv.Px[size_t(y) * cv.W + x], c, cov, cut);
        }
}

bool InEllipse(i64 x8, i64 y8, i64 cx8, i64 cy8, i64 rx8, i64 ry8)
{
    i64 dx = x8 - cx8, dy = y8 - cy8;
    // The ellipse equation multiplied out, so no division or rounding is involved. Cover only
    // passes points near the ellipse's box, which keeps dx about as small as rx8 and dy about as
    // small as ry8.
    return dx * dx * ry8 * ry8 + dy * dy * rx8 * rx8 <= rx8 * rx8 * ry8 * ry8;
}

// Even-odd rule on the vertices (eighths of a pixel).
bool InPolygon(i64 x8, i64 y8, const std::vector<i64>& v)
{
    // Counts the edges crossed by a ray going right from the point; an odd count means inside. The
    // vertices must number at least three, which DrawLine checks, since n - 1 would wrap for an
    // empty list.
    bool in = false;
    size_t n = v.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        i64 xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        // Both ends are on the same side of the ray's height, so there is no crossing. This also
        // drops horizontal edges, so yj - yi is never zero below.
        if ((yi > y8) == (yj > y8)) continue;
        // Asks whether x8 lies left of the crossing at xi + (xj - xi) * (y8 - yi) / (yj - yi).
        // Multiplying by yj - yi avoids the division, but the comparison turns round when that
        // factor is negative.
        i64 lhs = (x8 - xi) * (yj - yi), rhs = (xj - xi) * (y8 - yi);
        if (yj > yi ? lhs < rhs : lhs > rhs) in = !in;
    }
    return in;
}

// Takes three or four decimal parts without spaces between them, since the line has already been
// split into words. c is only written on success.
bool ParseColour(const std::string& t, Rgba& c)
{
    int v[4] = {0, 0, 0, 255};
    int n = 0;
    std::stringstream s(t);
    std::string part;
    while (std::getline(s, part, ',')) {
        char* end = nullptr;
        long x = std::strtol(part.c_str(), &end, 10);
        // The n >= 4 test must come before the store below, as v has four places. An empty part,
        // as in "1,,3", is refused too.
        if (n >= 4 || part.empty() || *end || x < 0 || x > 255) return false;
        v[n++] = int(x);
    }
    if (n < 3) return false;
    c = Rgba{u8(v[0]), u8(v[1]), u8(v[2]), u8(v[3])};
    return true;
}

// Accepts whole decimal numbers from -16384 to 16384; trailing characters such as in "12px" make
// it fail, and v then keeps its value.
bool ParseInt(const std::string& t, i32& v)
{
    char* end = nullptr;
    long x = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end || x < -kMaxSide * 4 || x > kMaxSide * 4) return false;
    v = i32(x);
    return true;
}

// Where shapes are moved to.
struct Offset {
    i32 X = 0, Y = 0;
};

// One line's words after its command, read in order; X() and Y() are
// coordinates moved by the offset.
struct Args {
    std::vector<std::string> W;
    size_t Next = 0;
    // Once false it stays false, so a command can read all its operands and check Done() once at
    // the end.
    bool Ok = true;
    Offset Off;

    i32 Int()
    {
        // A missing or bad word yields 0 and clears Ok. Next moves on regardless, so the result
        // must not be used before Done() has been checked.
        i32 v = 0;
        if (Next >= W.size() || !ParseInt(W[Next], v)) Ok = false;
        ++Next;
        return v;
    }
    i32 X() { return Int() + Off.X; }
    i32 Y() { return Int() + Off.Y; }
    Rgba Colour()
    {
        Rgba c;
        if (Next >= W.size() || !ParseColour(W[Next], c)) Ok = false;
        ++Next;
        return c;
    }
    // Surplus words count as an error as well, because Next must have reached the end exactly.
    bool Done() const { return Ok && Next == W.size(); }
};

void Gradient(Canvas& cv, i32 x, i32 y, i32 w, i32 h, Rgba a, Rgba b, bool vertical)
{
    // The last row or column gets exactly the second colour, hence the - 1: a height of 5 gives
    // steps 0 to 4 over a span of 4. A single row or column uses a span of 1 to avoid dividing by
    // zero, and shows the first colour.
    i32 span = std::max((vertical ? h : w) - 1, 1);
    for (i32 py = std::max(y, 0); py < std::min(y + h, cv.H); ++py)
        for (i32 px = std::max(x, 0); px < std::min(x + w, cv.W); ++px) {
            // Measured from the unclipped start, so a gradient partly off the canvas keeps the
            // blend it would have had in full.
            u32 t = u32(vertical ? py - y : px - x);
            Rgba c{Mix(a.R, b.R, t, span), Mix(a.G, b.G, t, span), Mix(a.B, b.B, t, span), Mix(a.A, b.A, t, span)};
            Put(cv.Px[size_t(py) * cv.W + px], c, kSub * kSub, false);
        }
}

// Runs one command whose name has already been taken from a. Operands are read in separate
// declarators, which are evaluated in order, and checked before anything is painted, so a bad line
// leaves the canvas alone. False with what still empty means bad operands; the caller words that
// message.
bool DrawLine(Canvas& cv, Offset& off, const std::string& cmd, Args& a, bool cut, std::string& what)
{
    if (cmd == "offset") {
        // Read with Int(), not X() and Y(), so a new offset replaces the previous one instead of
        // adding to it.
        i32 x = a.Int(), y = a.Int();
        if (!a.Done()) return false;
        off = Offset{x, y};
    } else if (cmd == "fill") {
        Rgba c = a.Colour();
        if (!a.Done()) return false;
        // Overwrites the pixels without blending, so a fill with alpha 0 clears the canvas.
        std::fill(cv.Px.begin(), cv.Px.end(), c);
    } else if (cmd == "vgradient" || cmd == "hgradient") {
        i32 x = a.X(), y = a.Y(), w = a.Int(), h = a.Int();
        Rgba c1 = a.Colour(), c2 = a.Colour();
        if (!a.Done()) return false;
        Gradient(cv, x, y, w, h, c1, c2, cmd == "vgradient");
    } else if (cmd == "rect") {
        i32 x = a.X(), y = a.Y(), w = a.Int(), h = a.Int();
        Rgba c = a.Colour();
        if (!a.Done()) return false;
        Cover(cv, Box{x, y, x + w, y + h}, c, cut, [](i64, i64) { return true; });
    } else if (cmd == "roundrect") {
        i32 x = a.X(), y = a.Y(), w = a.Int(), h = a.Int(), r = a.Int();
        Rgba c = a.Colour();
        // The radius may reach half the shorter side. Beyond that the lower bounds of the clamps
        // below would pass the upper ones, which std::clamp does not allow.
        if (!a.Done() || r < 0 || 2 * r > std::min(w, h)) return false;
        i64 l = kUnit * x, t = kUnit * y, rr = kUnit * (x + w), bb = kUnit * (y + h), r8 = kUnit * r;
        Cover(cv, Box{x, y, x + w, y + h}, c, cut, [=](i64 px, i64 py) {
            // Finds the nearest point of the inner rectangle, inset by the radius; the sample is
            // covered if it lies within the radius of it. For radius 4 at 0, 0 the corner sample
            // (1, 1) is 31 away from 32 on both axes, and 1922 > 1024 leaves it out.
            i64 cx = std::clamp(px, l + r8, rr - r8), cy = std::clamp(py, t + r8, bb - r8);
            i64 dx = px - cx, dy = py - cy;
            return dx * dx + dy * dy <= r8 * r8;
        });
    } else if (cmd == "ellipse") {
        i32 cx = a.X(), cy = a.Y(), rx = a.Int(), ry = a.Int();
        Rgba c = a.Colour();
        if (!a.Done() || rx <= 0 || ry <= 0 || rx > kMaxSide || ry > kMaxSide) return false;
        Cover(cv, Box{cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1}, c, cut, [=](i64 px, i64 py) {
            return InEllipse(px, py, kUnit * cx, kUnit * cy, kUnit * rx, kUnit * ry);
        });
    } else if (cmd == "polygon") {
        Rgba c = a.Colour();
        std::vector<i64> v;
        // Starts inside out, so that the vertices widen it to their bounds.
        Box b{kMaxSide, kMaxSide, -kMaxSide, -kMaxSide};
        // Coordinates are taken in pairs until the words run out. An odd count makes the last Y()
        // fail and clears Ok, which Done() reports below.
        while (a.Ok && a.Next < a.W.size()) {
            i32 px = a.X(), py = a.Y();
            v.push_back(kUnit * px), v.push_back(kUnit * py);
            b = Box{std::min(b.X0, px), std::min(b.Y0, py), std::max(b.X1, px + 1), std::max(b.Y1, py + 1)};
        }
        if (!a.Done() || v.size() < 6) return false;
        Cover(cv, b, c, cut, [&v](i64 px, i64 py) { return InPolygon(px, py, v); });
    } else if (cmd == "stars") {
        i32 n = a.Int(), seed = a.Int(), x = a.X(), y = a.Y(), w = a.Int(), h = a.Int();
        Rgba c = a.Colour();
        if (!a.Done() || n < 0 || w <= 0 || h <= 0) return false;
        u32 s = u32(seed);
        // A linear congruential step on 32 bits that wraps by design; the low 8 bits are dropped
        // from the result. Seed 0 gives 12345 >> 8 = 48 first, so with W = 10 the first point lies
        // at X + 8.
        auto next = [&s] { return (s = s * 1103515245u + 12345u) >> 8; };
        for (i32 i = 0; i < n; ++i) {
            // Both numbers are drawn before the bounds test, so a point off the canvas does not
            // shift the ones after it.
            i32 px = x + i32(next() % u32(w)), py = y + i32(next() % u32(h));
            if (px >= 0 && py >= 0 && px < cv.W && py < cv.H) Put(cv.Px[size_t(py) * cv.W + px], c, kSub * kSub, cut);
        }
    } else {
        what = "unknown item: " + cmd;
        return false;
    }
    return true;
}

} // namespace

bool DrawPicture(const std::string& source, DrawnPicture& out, std::string& error)
{
    out = DrawnPicture{};
    Canvas cv;
    Offset off;
    std::istringstream in(source);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        Args a;
        // Each line gets a copy of the current offset; an offset line changes off itself and so
        // takes effect from the next line.
        a.Off = off;
        for (std::string w; words >> w;) a.W.push_back(w);
        if (a.W.empty()) continue;
        std::string cmd = a.W[a.Next++];
        bool cut = cmd == "cut";
        if (cut) cmd = a.Next < a.W.size() ? a.W[a.Next++] : "";
        std::string what;
        if (cmd == "size") {
            i32 w = a.Int(), h = a.Int();
            // A non-empty canvas means that a size was already given. Requiring positive sides is
            // what makes the emptiness test reliable.
            if (!a.Done() || !cv.Px.empty() || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
                what = "size W H, once, first";
            else {
                cv.W = w, cv.H = h;
                cv.Px.assign(size_t(w) * h, Rgba{});
            }
        } else if (cv.Px.empty()) {
            what = "the size comes first";
        } else if (!DrawLine(cv, off, cmd, a, cut, what) && what.empty()) {
            what = "bad operands for " + cmd;
        }
        if (!what.empty()) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        }
    }
    if (cv.Px.empty()) {
        error = "no size given";
        return false;
    }
    out.Image = MakeImage(u32(cv.W), u32(cv.H), [&cv](u32 x, u32 y) {
        const Rgba& p = cv.Px[size_t(y) * cv.W + x];
        return u32(p.R) << 16 | u32(p.G) << 8 | p.B;
    });
    out.Alpha.assign(size_t(cv.W) * cv.H, 0);
    for (i32 y = 0; y < cv.H; ++y)
        for (i32 x = 0; x < cv.W; ++x) {
            u8 a = cv.Px[size_t(y) * cv.W + x].A;
            // The canvas is top row first and Alpha bottom row first, so rows are mirrored: with H
            // = 3, row 0 goes to row 2.
            out.Alpha[size_t(cv.H - 1 - y) * cv.W + x] = a;
            if (a != 255) out.Opaque = false;
        }
    return true;
}
