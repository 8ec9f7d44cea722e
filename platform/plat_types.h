// Fixed-width names and the small geometric records shared by the engine and
// its platform layer. Rectangles are right/bottom exclusive.
#pragma once
#include <cstddef>
#include <cstdint>

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t;
using i8 = int8_t;
using i16 = int16_t;
using i32 = int32_t;
using i64 = int64_t;
using f32 = float;
using f64 = double;

struct Rect {
    i32 left = 0, top = 0, right = 0, bottom = 0;
};

struct Point {
    i32 x = 0, y = 0;
};

inline bool RectIsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
// The smallest rectangle holding both; an empty one adds nothing.
inline Rect RectUnion(const Rect& a, const Rect& b)
{
    if (RectIsEmpty(a)) return b;
    if (RectIsEmpty(b)) return a;
    return Rect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// Size of every fixed name field in the engine's files and records.
constexpr size_t kNameField = 260;
