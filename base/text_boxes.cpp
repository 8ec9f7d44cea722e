// The text-input boxes and the font list (see text_boxes.h). The windows
// themselves are the platform's; this side keeps which box serves which
// variable and copies the texts.
#include "text_boxes.h"

#include <cstring>
#include <string>

#include "../platform/plat_font.h"
#include "../platform/plat_text.h"
#include "../platform/plat_textbox.h"

// Their destructors close what is still open through the platform; each
// touches only its own record.
TextBoxTableRec TextBoxTable;
FontSelectWndRec FontSelectWnd;

namespace {

// Sizes at 96 dots per inch: a point is 4/3 pixel, a twip 1/15 pixel.
i32 PointsToPixels(i32 points) { return (points * 4 + 1) / 3; }
// Adding 7 before the division rounds to the nearest pixel: 188 twips give 195 / 15 = 13, while
// 187 give 194 / 15 = 12.
i32 TwipsToPixels(i32 twips) { return (twips + 7) / 15; }

void CopyInto(char* buffer, size_t bufferSize, const std::string& text, i32 limit)
{
    if (!buffer || bufferSize == 0) return;
    // The length leaves room for the terminator, so the write at buffer[n] stays inside the
    // variable.
    size_t n = TextBoxCopyLength(text.data(), text.size(), bufferSize, limit);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// Copies the box's text into its variable (the table's lock held).
void SyncBox(u32 box, const TextBoxRec& rec)
{
    if (!rec.Open) return;
    CopyInto(rec.Buffer, rec.BufferSize, PlatTextBoxText(box), rec.Mode == 1 ? rec.Limit : -1);
}

// Called with FontSelectWnd.Lock held. With no selection to report, the variable keeps its former
// text.
void SyncFontList()
{
    std::string face;
    if (FontSelectWnd.Open && PlatFontListSelection(&face)) CopyInto(FontSelectWnd.Buffer, FontSelectWnd.BufferSize, face, -1);
}

bool OpenBox(const TextBoxRequest& r, const PlatTextBoxStyle& style, u8 mode)
{
    std::lock_guard<std::mutex> lock(TextBoxTable.Lock);
    // The sign is tested before the cast, because a negative number would turn into a huge
    // unsigned one. Once past this test, the lookup below creates the record on a box's first use.
    if (r.Box < 0 || static_cast<u32>(r.Box) >= TextBoxTable.Count) return false;
    TextBoxRec& rec = TextBoxTable.Records[static_cast<u32>(r.Box)];
    bool wasOpen = rec.Open;
    // A box already open under the number is replaced; its variable keeps
    // the last text.
    SyncBox(static_cast<u32>(r.Box), rec);
    // Replaces the whole record, so the old variable must have received its text before this point
    // and wasOpen must have been read.
    rec = TextBoxRec{true, r.Place, r.Limit, r.Buffer, r.BufferSize, mode};
    std::string start;
    // Read after the sync above: when the box is reopened on the same variable, it starts with
    // what was just typed. strnlen keeps the read inside the variable even if it has no
    // terminator.
    if (r.Buffer && r.BufferSize) start.assign(r.Buffer, strnlen(r.Buffer, r.BufferSize));
    PlatTextBoxOpen(static_cast<u32>(r.Box), r.Place, style, start.c_str());
    return !wasOpen;
}

} // namespace

// The smaller of the two bounds wins: a 64-byte variable takes at most 63 bytes with limit 200 or
// -1, and 20 with limit 20. Cp932FitLength then keeps a two-byte character from being cut in half.
size_t TextBoxCopyLength(const char* text, size_t len, size_t bufferSize, i32 limit)
{
    // Without this test, bufferSize - 1 would wrap to the largest size_t.
    if (bufferSize == 0) return 0;
    size_t most = bufferSize - 1;
    if (limit >= 0 && static_cast<size_t>(limit) < most) most = static_cast<size_t>(limit);
    return Cp932FitLength(text, len, most);
}

TextBoxTableRec::~TextBoxTableRec() { ReleaseTextBoxAll(); }
FontSelectWndRec::~FontSelectWndRec() { FontSelectClose(); }

void TextBoxTableAlloc(u32 count)
{
    // Must run before the lock is taken, as it locks the same non-recursive mutex, and before
    // Count is set, as it resets Count to 0.
    ReleaseTextBoxAll();
    std::lock_guard<std::mutex> lock(TextBoxTable.Lock);
    TextBoxTable.Records.clear();
    TextBoxTable.Count = count;
}

bool TextBoxOpen(const TextBoxRequest& r)
{
    PlatTextBoxStyle s;
    s.PixelHeight = PointsToPixels(r.Size);
    s.Bold = r.Bold != 0;
    s.TextColour = 0;
    s.BackColour = 0xFFFFFF;
    s.CharLimit = -1;
    // Mode 0 makes SyncBox ignore r.Limit, so only the variable's size bounds the copied text.
    return OpenBox(r, s, 0);
}

bool TextBoxOpenEx(const TextBoxRequest& r)
{
    PlatTextBoxStyle s;
    s.PixelHeight = TwipsToPixels(r.Size);
    s.Bold = r.Bold != 0;
    s.TextColour = r.TextColour;
    s.BackColour = r.BackColour;
    // Bounded by the array, so a name that fills Face without a terminator is still read
    // correctly.
    s.FaceCp932.assign(r.Face, strnlen(r.Face, sizeof r.Face));
    s.CharLimit = kRichBoxChars;
    return OpenBox(r, s, 1);
}

bool TextBoxClose(u32 box)
{
    std::lock_guard<std::mutex> lock(TextBoxTable.Lock);
    // Uses find rather than operator[], so closing a number that was never opened adds no record.
    auto it = TextBoxTable.Records.find(box);
    if (it == TextBoxTable.Records.end() || !it->second.Open) return false;
    TextBoxRec& rec = it->second;
    // The text is fetched from the live box, so this has to come before the platform closes it.
    SyncBox(box, rec);
    PlatTextBoxClose(box);
    rec.Open = false;
    return true;
}

void ReleaseTextBoxAll()
{
    std::lock_guard<std::mutex> lock(TextBoxTable.Lock);
    for (auto& [box, rec] : TextBoxTable.Records)
        if (rec.Open) PlatTextBoxClose(box);
    TextBoxTable.Records.clear();
    // With Count at 0, OpenBox refuses every number until TextBoxTableAlloc sets a new count.
    TextBoxTable.Count = 0;
}

std::vector<u32> OpenTextBoxes()
{
    std::vector<u32> open;
    std::lock_guard<std::mutex> lock(TextBoxTable.Lock);
    for (const auto& [box, rec] : TextBoxTable.Records)
        if (rec.Open) open.push_back(box);
    return open;
}

bool FontSelectOpen(const FontListRequest& r)
{
    std::lock_guard<std::mutex> lock(FontSelectWnd.Lock);
    bool wasOpen = FontSelectWnd.Open;
    // Stores the choice through the old Buffer before the lines below point the record at the new
    // one.
    SyncFontList();
    FontSelectWnd.Open = true;
    FontSelectWnd.Place = r.Place;
    FontSelectWnd.Buffer = r.Buffer;
    FontSelectWnd.BufferSize = r.BufferSize;
    std::string face(r.Face, strnlen(r.Face, sizeof r.Face));
    PlatFontListOpen(r.Place, PlatFontListFaces(), face.c_str(), PointsToPixels(r.Size), r.Bold != 0);
    return !wasOpen;
}

bool FontSelectClose()
{
    std::lock_guard<std::mutex> lock(FontSelectWnd.Lock);
    if (!FontSelectWnd.Open) return false;
    SyncFontList();
    PlatFontListClose();
    FontSelectWnd.Open = false;
    return true;
}

void TextBoxTableSync()
{
    {
        // The inner scope releases the table's lock before the font list's is taken, so the two
        // are never held together and need no order between them.
        std::lock_guard<std::mutex> lock(TextBoxTable.Lock);
        for (const auto& [box, rec] : TextBoxTable.Records) SyncBox(box, rec);
    }
    std::lock_guard<std::mutex> lock(FontSelectWnd.Lock);
    SyncFontList();
}
