// The colour operations over a row held to the arithmetic of one pixel
// (PixelColourOps, BlendColoured): the chosen and portable vector forms,
// parameters shared by the row or scaled per pixel, lengths around the
// chunk, and the parameters at and beyond their ends.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gfx/blit.h"

namespace {

using OpsFn = void (*)(u8*, u32, const i32*, const i32*, const u8*, const u8*);

// One set of the nine colour parameters, three per operation with one for each channel: light or
// dark at 0 to 2, adds at 3 to 5, saturation percents at 6 to 8. With per-pixel strengths,
// parameter k of pixel i becomes Base[k] + strength[i] * Step[k]; without them Step plays no part.
struct Params {
    const char* Name;
    i32 Base[kColourParams];
    i32 Step[kColourParams]; // used with per-pixel strengths
};

// Strengths run from 0 to 127 in the test below, so the steps carry parameters well past their
// bases. At strength 10 the second set turns into light 10, -10, 0, adds 20, 0, -20 and percents
// 110, 100, 90, while strength 0 leaves it neutral. The largest percent reaches 32767 + 127 * 200
// = 58167, more than a signed 16-bit value can hold.
const Params kParams[] = {
    {"neutral", {0, 0, 0, 0, 0, 0, 100, 100, 100}, {}},
    {"neutral until a strength scales it", {0, 0, 0, 0, 0, 0, 100, 100, 100}, {1, -1, 0, 2, 0, -2, 1, 0, -1}},
    {"light and dark", {120, -90, 256, 0, 0, 0, 100, 100, 100}, {1, -1, 2, 0, 0, 0, 0, 0, 0}},
    {"beyond the light's ends", {300, -300, -256, 0, 0, 0, 100, 100, 100}, {3, -3, 0, 0, 0, 0, 0, 0, 0}},
    {"adds past black and white", {0, 0, 0, 300, -300, 17, 100, 100, 100}, {0, 0, 0, 2, -2, 1, 0, 0, 0}},
    {"grey", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, -1, -1, -1}},
    {"saturation past 255", {0, 0, 0, 0, 0, 0, 300, 150, 250}, {0, 0, 0, 0, 0, 0, 2, 1, 3}},
    {"one channel at 100", {0, 0, 0, 0, 0, 0, 100, 180, 100}, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
    {"the largest percent", {0, 0, 0, 0, 0, 0, 32767, 32767, 32767}, {0, 0, 0, 0, 0, 0, 200, 200, 200}},
    {"all of them", {40, -20, 10, 5, -7, 0, 150, 80, 100}, {1, 0, -1, 1, 1, -1, 1, -1, 0}},
};

} // namespace

// Works in two links: each vector form is compared with ColourOpsRowScalar, and that with
// PixelColourOps pixel by pixel. Which of the two expectations fails tells whether the vector code
// or the scalar row has drifted.
TEST(ColourOpsRow, VectorFormsEqualThePixelArithmetic)
{
    struct Form {
        const char* Name;
        OpsFn Fn;
    } forms[] = {{"chosen", ColourOpsRow}, {"portable", ColourOpsRowPortable}};
    // The seed is fixed, so a failing combination comes back with the same bytes on the next run.
    std::mt19937 rng(11);
    for (const Form& form : forms)
        for (const Params& p : kParams)
            for (u32 n : {1u, 7u, 63u, 64u, 65u, 200u})
                for (int how = 0; how < 4; ++how) { // shared parameters, per-pixel strengths, only the drawn
                                                     // (many left out, or few)
                    std::vector<u8> px(3 * n), f(n), only(n);
                    for (auto& v : px) v = u8(rng());
                    for (u32 i = 0; i < n; ++i) {
                        f[i] = u8(rng() % 128);
                        // A zero leaves the pixel out. Form 3 drops only pixels 5, 42, 79 and so
                        // on, hence none when n is 1; the other forms drop about one in three. The
                        // "| 1" keeps a random byte from becoming an unplanned zero.
                        only[i] = u8((how == 3 ? i % 37 == 5 : rng() % 3 == 0) ? 0 : rng() | 1);
                        // Every fifth pixel is pure black or white, by turns: 0 is black, 5 white,
                        // 10 black. Their channels equal their mean and sit at the ends of the
                        // byte range, which random bytes would seldom give.
                        if (i % 5 == 0) px[3 * i] = px[3 * i + 1] = px[3 * i + 2] = u8(i % 2 ? 255 : 0);
                    }
                    // Form 0 passes neither array, form 1 only the strengths, forms 2 and 3 only
                    // the mask. Strengths and mask are not combined here.
                    const u8* ff = how == 1 ? f.data() : nullptr;
                    const u8* oo = how >= 2 ? only.data() : nullptr;
                    std::vector<u8> fast = px, slow = px;
                    form.Fn(fast.data(), n, p.Base, p.Step, ff, oo);
                    ColourOpsRowScalar(slow.data(), n, p.Base, p.Step, ff, oo);
                    EXPECT_EQ(fast, slow) << form.Name << ", " << p.Name << ", n " << n << ", form " << how;
                    // The reference is the pixel operation itself.
                    std::vector<u8> pixel = px;
                    for (u32 i = 0; i < n; ++i) {
                        // A pixel left out must keep its bytes exactly, so the reference skips it
                        // and the comparison also catches a row function that writes to it.
                        if (oo && oo[i] == 0) continue;
                        i32 c[kColourParams];
                        // The sum is made in i32. For example, base 100 with step -1 and strength
                        // 30 gives 70 percent.
                        for (size_t k = 0; k < kColourParams; ++k) c[k] = p.Base[k] + (ff ? ff[i] * p.Step[k] : 0);
                        PixelColourOps(&pixel[3 * i], c);
                    }
                    EXPECT_EQ(slow, pixel) << p.Name << ", n " << n << ", form " << how;
                }
}

// Every pixel of two channels over a black and a white third: every
// difference of a channel from the pixel's mean meets the saturation, and
// every byte the add and the light.
TEST(ColourOpsRow, EveryPixelOfTwoChannelsEqualsThePixelArithmetic)
{
    // Steps are all zero and no strengths are passed, so each set reaches the row functions just
    // as written.
    const Params kAll[] = {
        {"more", {0, 0, 0, 0, 0, 0, 173, 251, 119}, {}},
        {"less", {0, 0, 0, 0, 0, 0, 33, 7, 99}, {}},
        {"negative", {0, 0, 0, 0, 0, 0, -61, -3, -250}, {}},
        {"light, dark and adds", {77, -130, 300, -40, 90, 3, 100, 100, 100}, {}},
        {"everything", {-20, 45, 200, 12, -300, 30, 80, 120, 140}, {}},
        {"percents at and past the whole-number ends", {0, 0, 0, 0, 0, 0, 128, -128, 129}, {}},
        {"whole-number percents and not", {30, 0, -50, 0, 20, 0, 80, 50, 100}, {}},
        {"whole-number percents within 0..100", {0, 0, 0, 0, 0, 0, 99, 1, 64}, {}},
    };
    for (const Params& p : kAll)
        for (u8 third : {u8(0), u8(255)}) {
            // Holds 256 * 256 = 65536 pixels: the first two bytes take every pair of values and
            // the last stays at third. All three row functions work in place, so each gets its own
            // copy.
            std::vector<u8> px;
            for (u32 b = 0; b < 256; ++b)
                for (u32 g = 0; g < 256; ++g) px.insert(px.end(), {u8(b), u8(g), third});
            u32 n = u32(px.size() / 3);
            std::vector<u8> fast = px, portable = px, slow = px;
            ColourOpsRow(fast.data(), n, p.Base, p.Step, nullptr, nullptr);
            ColourOpsRowPortable(portable.data(), n, p.Base, p.Step, nullptr, nullptr);
            ColourOpsRowScalar(slow.data(), n, p.Base, p.Step, nullptr, nullptr);
            EXPECT_EQ(fast, slow) << p.Name << ", third " << int(third);
            EXPECT_EQ(portable, slow) << p.Name << ", third " << int(third);
        }
}

// Every pixel there is, with percents the saturation takes in whole numbers
// (found by trying them) and an add and a light on each channel.
TEST(ColourOpsRow, EveryPixelEqualsThePixelArithmetic)
{
    // Only the chosen form meets the scalar row here; the portable form is not part of this sweep.
    const Params kAll[] = {
        {"whole-number percents", {60, -25, 256, 9, -14, 300, 80, -61, 0}, {}},
        {"whole-number percents within 0..100, a light and an add off", {0, 35, -70, 10, 0, -10, 80, 0, 37}, {}},
    };
    // Divides 2^24 evenly into 4096 rows, so the loop below meets each colour once and never runs
    // past the last one.
    constexpr u32 kRow = 4096;
    std::vector<u8> px(3 * kRow);
    for (const Params& p : kAll) {
        u32 bad = 0;
        for (u32 first = 0; first < (1u << 24); first += kRow) {
            for (u32 i = 0; i < kRow; ++i) {
                u32 c = first + i;
                // The lowest byte of the counter goes first: 0x010203 becomes the bytes 3, 2, 1.
                // The whole buffer is refilled for each row, so nothing carries over from the row
                // before.
                px[3 * i] = u8(c), px[3 * i + 1] = u8(c >> 8), px[3 * i + 2] = u8(c >> 16);
            }
            std::vector<u8> fast = px, slow = px;
            ColourOpsRow(fast.data(), kRow, p.Base, p.Step, nullptr, nullptr);
            ColourOpsRowScalar(slow.data(), kRow, p.Base, p.Step, nullptr, nullptr);
            // Counts rows of 4096 pixels, not single pixels. The increment happens only on a
            // mismatch, and just the first four are reported, so a broken kernel doesn't flood the
            // log; the check after the loop still gives the full count.
            if (fast != slow && bad++ < 4) ADD_FAILURE() << p.Name << ", pixels from " << first;
        }
        EXPECT_EQ(bad, 0u) << p.Name;
    }
}

// Only Base is used, as both optional arrays are null. The row blend has to match BlendColoured in
// the pixels it leaves and in the status it returns, for both values of the after flag.
TEST(ColourOpsRow, TheColouredRowBlendEqualsThePixelBlend)
{
    std::mt19937 rng(5);
    for (const Params& p : kParams)
        for (bool after : {false, true})
            for (u32 n : {1u, 33u, 1100u}) {
                std::vector<u8> d(3 * n), s(3 * n), a(n);
                for (auto& v : d) v = u8(rng());
                for (auto& v : s) v = u8(rng());
                for (u32 i = 0; i < n; ++i) {
                    u32 r = rng() % 4;
                    // About a quarter of the alphas are 0 and a quarter 255, so that both ends
                    // turn up often among the partial ones, even within a short row.
                    a[i] = r == 0 ? 0 : r == 1 ? 255 : u8(rng());
                    // Makes about a quarter of the destination pixels equal to their source. It
                    // has to come before the copies below, which must start from the same
                    // destination.
                    if (rng() % 4 == 0) std::copy(&s[3 * i], &s[3 * i] + 3, &d[3 * i]);
                }
                std::vector<u8> fast = d, slow = d;
                u8 got = BlendRowColoured(fast.data(), s.data(), a.data(), n, p.Base, nullptr, nullptr, after);
                u8 want = 0;
                // The row returns one byte for all its pixels, so the single results are gathered
                // with OR. The two are compared through BlitStatusOf, not as raw bytes.
                for (u32 i = 0; i < n; ++i) want |= BlendColoured(&slow[3 * i], &s[3 * i], a[i], p.Base, after);
                std::string what = std::string(p.Name) + (after ? ", after" : ", before") + ", n " + std::to_string(n);
                EXPECT_EQ(fast, slow) << what;
                EXPECT_EQ(BlitStatusOf(got), BlitStatusOf(want)) << what;
            }
}
