// The script disassembler: a seen????.sdt image back into the text form.
// It writes the most readable form whose assembly gives the same bytes:
// structured blocks and labels, else explicit block offsets, else explicit
// label entries, else the code as raw bytes.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/plat_text.h"
#include "script/operands.h"
#include "script/scenario_loader.h"
#include "script_asm.h"
#include "script_asm_internal.h"
#include "base/engine_constants.h"

namespace {

// Turns script bytes into text and proves the result by assembling it again. AcceptScript fills a
// SeenNode, then Command walks the code through a Reader, following each row's operand letters
// down through Operand, Expr and Value, and gathers Decoded entries in a Listing. Render prints
// those entries in up to four forms, from most to least readable, and the first that assembles to
// the same bytes is returned. All offsets in the Listing count from the start of the code, not of
// the file.
constexpr u16 kOpDebugIf = 0x0001, kOpIf = 0x0A3D, kOpElse = 0x0A3E, kOpWhile = 0x0A3F, kOpBreak = 0x0A40,
              kOpContinue = 0x0A41, kOpBlockEnd = 0xFFFE;
constexpr size_t kBytesPerLine = 16;

// One decoded operand: its text, or a number that names a place.
struct Piece {
    // The signature letter decides which member matters: Render resolves 'o' and 'l' from Value
    // and counts 'k' and 'K' by it, while other operands are printed from Text.
    char Letter = 0;
    std::string Text;
    u32 Value = 0;
};

struct Decoded {
    u32 Pos = 0; // code offset of the opcode
    const CommandRow* Row = nullptr;
    std::vector<Piece> Ops;
};

// A little-endian cursor over the code. U8, U16 and U32 do not check the end, so a caller must ask
// Has for the same number of bytes first.
struct Reader {
    const u8* D;
    u32 Size;
    u32 Pos;
    // The sum is taken in 64 bits, so a Pos near the 32-bit limit cannot wrap round and pass the
    // test.
    bool Has(u32 n) const { return u64(Pos) + n <= Size; }
    u8 U8() { return D[Pos++]; }
    u16 U16()
    {
        u16 v = static_cast<u16>(D[Pos] | D[Pos + 1] << 8);
        Pos += 2;
        return v;
    }
    u32 U32()
    {
        u32 v = u32(D[Pos]) | u32(D[Pos + 1]) << 8 | u32(D[Pos + 2]) << 16 | u32(D[Pos + 3]) << 24;
        Pos += 4;
        return v;
    }
};

// Reads text whose bytes are XORed with kScriptTextKey. A zero terminator scrambled that way
// equals the key itself, so the first key byte marks the end; without one the read fails and Pos
// stays put.
bool ScrambledText(Reader& r, std::string& cp932)
{
    const void* end = r.Pos < r.Size ? std::memchr(r.D + r.Pos, kScriptTextKey, r.Size - r.Pos) : nullptr;
    if (!end) return false;
    u32 n = static_cast<u32>(static_cast<const u8*>(end) - (r.D + r.Pos));
    cp932.resize(n);
    for (u32 i = 0; i < n; ++i) cp932[i] = static_cast<char>(r.D[r.Pos + i] ^ kScriptTextKey);
    r.Pos += n + 1;
    return true;
}

// Decodes one tagged value and reports its kind in syn, so that callers can check it against what
// they take. It calls itself for a nested index.
bool Value(Reader& r, std::string& text, Syn& syn)
{
    static const char* names[] = {"DI", "DG", "DT", "SI", "SG", "ST"};
    if (!r.Has(1)) return false;
    u8 tag = r.U8();
    char buf[32];
    if (tag == kTagInt) {
        if (!r.Has(4)) return false;
        std::snprintf(buf, sizeof buf, "%d", static_cast<i32>(r.U32()));
        text = buf;
        syn = Syn::Int;
        return true;
    }
    // Maps the tag to an index into names: 0 to 2 are the numeric stores, 3 to 5 the string
    // stores. For example kTagStrVar + 1 gives 4, which is SG. Other tags give -1.
    int store = tag >= kTagIntVar && tag < kTagIntVar + 3           ? tag - kTagIntVar
                : tag >= kTagStrVar && tag < kTagStrVar + 3         ? 3 + tag - kTagStrVar
                : tag >= kTagIntVarNested && tag < kTagIntVarNested + 3 ? tag - kTagIntVarNested
                : tag >= kTagStrVarNested && tag < kTagStrVarNested + 3 ? 3 + tag - kTagStrVarNested
                                                                        : -1;
    if (tag == kTagStr) {
        std::string s;
        if (!ScrambledText(r, s)) return false;
        text = QuoteCp932(s);
        syn = Syn::Str;
        return true;
    }
    if (store < 0) return false;
    syn = store < 3 ? Syn::NumVar : Syn::StrVar;
    bool nested = tag >= kTagIntVarNested && tag != kTagStr && (tag < kTagStrVar || tag >= kTagStrVarNested);
    if (!nested) {
        if (!r.Has(4)) return false;
        std::snprintf(buf, sizeof buf, "%s[%u]", names[store], r.U32());
        text = buf;
        return true;
    }
    std::string inner;
    Syn innerSyn;
    if (!Value(r, inner, innerSyn)) return false;
    bool var = innerSyn == Syn::NumVar || innerSyn == Syn::StrVar;
    // An index that is itself a variable shows its nesting, as in DI[DI[2]]. A nested constant
    // needs the parentheses: DI[(3)] must stay distinct from DI[3], whose index is stored directly
    // and so has other bytes.
    text = std::string(names[store]) + "[" + (var ? inner : "(" + inner + ")") + "]";
    return true;
}

// Reads terms and operators in turn until operator byte 0. DI[0] + 2 is stored as flag 0, the
// variable, operator 1, flag 0, the integer, operator 0. A nested term runs to its own 0 before
// the outer operator is read.
bool Expr(Reader& r, bool cond, std::string& text)
{
    static const char* calc[] = {"", "+", "-", "*", "/", "%", "&", "|", "^"};
    // Both tables are indexed by the operator byte, so cond must be right: byte 3 means * in a
    // calculation but < in a condition.
    static const char* comp[] = {"", "==", "!=", "<", ">", "<=", ">=", "&&", "||"};
    text.clear();
    for (;;) {
        if (!r.Has(1)) return false;
        u8 flag = r.U8();
        std::string term;
        if (flag == kTermNested) {
            if (!Expr(r, cond, term)) return false;
            term = "(" + term + ")";
        } else if (flag == 0) {
            Syn syn;
            if (!Value(r, term, syn) || (syn != Syn::Int && syn != Syn::NumVar)) return false;
        } else {
            return false;
        }
        text += term;
        if (!r.Has(1)) return false;
        u8 op = r.U8();
        if (op == 0) return true;
        if (op > 8) return false;
        text += std::string(" ") + (cond ? comp[op] : calc[op]) + " ";
    }
}

// Decodes the operand that one signature letter asks for. Letters with a fixed layout are handled
// in the switch; the rest fall through to a tagged value.
bool Operand(Reader& r, char letter, Piece& p)
{
    p.Letter = letter;
    switch (letter) {
    case 'c':
    case 'e': return Expr(r, letter == 'c', p.Text);
    case 'l':
    case 'o':
    case 'd':
    case 'k':
    case 'K':
        if (!r.Has(4)) return false;
        p.Value = r.U32();
        p.Text = std::to_string(p.Value);
        return true;
    case 'w': {
        if (!r.Has(2)) return false;
        char buf[16];
        p.Value = r.U16();
        std::snprintf(buf, sizeof buf, "0x%04X", p.Value);
        p.Text = buf;
        return true;
    }
    // The marker must match but leaves no text; Command drops the piece when it stands outside a
    // group.
    case 'm': return r.Has(2) && r.U16() == kMessageMarker;
    case 't': {
        std::string s;
        if (!ScrambledText(r, s)) return false;
        p.Text = QuoteCp932(s);
        return true;
    }
    }
    Syn syn;
    if (!Value(r, p.Text, syn)) return false;
    // The bytes hold a kind this letter does not normally take. The '!' keeps that choice in the
    // text instead of failing the command.
    if (!LetterAccepts(letter, syn)) p.Text = "!" + p.Text;
    return true;
}

// Decodes one opcode and its operands. On false, Pos may stand in the middle of the command and d
// may be half filled, so the caller has to restore the position and discard d.
bool Command(Reader& r, Decoded& d)
{
    d.Pos = r.Pos;
    if (!r.Has(2)) return false;
    d.Row = FindCommandRow(r.U16());
    if (!d.Row) return false;
    for (const char* p = d.Row->Operands; *p;) {
        // A group in parentheses repeats until kArgListEnd. Each round appends its operands to the
        // same flat Ops list, so a two-letter group read three times adds six pieces.
        if (*p == '(') {
            const char* close = std::strchr(p, ')');
            for (;;) {
                if (!r.Has(1)) return false;
                // The end byte is only peeked at, because any other value is the first byte of the
                // next round's operand.
                if (r.D[r.Pos] == kArgListEnd) {
                    ++r.Pos;
                    break;
                }
                for (const char* g = p + 1; g < close; ++g) {
                    d.Ops.emplace_back();
                    if (!Operand(r, *g, d.Ops.back())) return false;
                }
            }
            // Steps over the ')' and the one signature character after it.
            p = close + 2;
            continue;
        }
        Piece piece;
        if (!Operand(r, *p++, piece)) return false;
        if (piece.Letter != 'm') d.Ops.push_back(piece);
    }
    return true;
}

std::string Name(const std::string& cp932) { return PlainName(cp932) ? cp932 : QuoteCp932(cp932); }

// Holds the decoded script and prints it. Node is a reference and Code points into the caller's
// bytes, so both must outlive the Listing.
struct Listing {
    explicit Listing(const SeenNode& node) : Node(node) {}
    const SeenNode& Node;
    std::vector<Decoded> Cmds;
    u32 CodeSize = 0;
    u32 DecodedEnd = 0; // code offset where decoding stopped
    const u8* Code = nullptr;
    // Offsets where a decoded command starts; a label or mark line can only stand at one of these
    // or at an end.
    std::set<u32> Boundaries;

    bool IsPlace(u32 offset) const { return Boundaries.count(offset) || offset == CodeSize; }

    // A table entry that a place or label operand can name: the first of its name.
    const SeenLabel* FirstOfName(const SeenLabel& l) const
    {
        for (const SeenLabel& o : Node.Labels)
            if (o.Name == l.Name) return &o;
        return nullptr;
    }

    // Tells whether the label table can be written as @name: lines. Those come out in code order,
    // so offsets 0, 40, 40 pass, while 40, 0 would lose the table's order. A repeated name or an
    // offset inside a command also rules it out.
    bool LabelsAsLines() const
    {
        u32 last = 0;
        std::set<std::string> names;
        for (const SeenLabel& l : Node.Labels) {
            if (!IsPlace(l.CodeOffset) || l.CodeOffset < last || !names.insert(l.Name).second) return false;
            last = l.CodeOffset;
        }
        return true;
    }

    // Prints one form of the script. It may produce text that does not assemble back to the same
    // bytes; DisassembleScript checks that and moves on to the next form.
    std::string Render(bool structured, bool labelLines, bool rawCode, int seen) const
    {
        std::string out;
        if (seen >= 0) out += ".seen " + std::to_string(seen) + "\n";
        u32 maxK = 0, maxSel = 0;
        bool anyK = false, anySel = false;
        for (const Decoded& d : Cmds)
            for (const Piece& p : d.Ops) {
                if (p.Letter == 'k') anyK = true, maxK = std::max(maxK, p.Value + 1);
                if (p.Letter == 'K') anySel = true, maxSel = std::max(maxSel, p.Value + 1);
            }
        // Raw bytes show the assembler no operands to count, so the defaults fall to 0 and any
        // nonzero header count gets its own line.
        if (rawCode) maxK = maxSel = 0, anyK = anySel = false;
        // The line is written only if the count differs from the default. With a highest index of
        // 4 the default is 5, so a header count of 5 needs no line, but 8 gives ".kidoku 8".
        if (Node.KidokuSize != (anyK ? maxK : 0)) out += ".kidoku " + std::to_string(Node.KidokuSize) + "\n";
        if (Node.SelKidokuCount != (anySel ? maxSel : 0))
            out += ".selkidoku " + std::to_string(Node.SelKidokuCount) + "\n";
        if (!labelLines)
            for (const SeenLabel& l : Node.Labels)
                out += ".label " + Name(l.Name) + " " + std::to_string(l.CodeOffset) + "\n";
        if (rawCode) {
            RawBytes(out, 0, CodeSize);
            return out;
        }
        std::set<u32> marks;
        // Names a code offset: by the label there if labels are lines, else by a mark, else as a
        // bare number when it falls inside a command. Offset 26 becomes %L001A and is noted in
        // marks so that its line gets printed.
        auto target = [&](u32 offset) -> std::string {
            if (labelLines)
                for (const SeenLabel& l : Node.Labels)
                    if (l.CodeOffset == offset && FirstOfName(l) == &l) return "@" + Name(l.Name);
            if (!IsPlace(offset)) return std::to_string(offset);
            marks.insert(offset);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%%L%04X", offset);
            return buf;
        };
        // All command lines are built before any is output, since a later command can refer back
        // to an earlier place and its mark must be known by then.
        std::vector<std::string> lines(Cmds.size());
        int depth = 0;
        std::vector<int> indent(Cmds.size());
        for (size_t i = 0; i < Cmds.size(); ++i) {
            const Decoded& d = Cmds[i];
            u16 op = d.Row->Opcode;
            bool block = structured && (op == kOpIf || op == kOpElse || op == kOpWhile || op == kOpDebugIf ||
                                        op == kOpBreak || op == kOpContinue || op == kOpBlockEnd);
            // The closing line steps out before its indent is taken and an opening line steps in
            // afterwards, so both stand at the same depth. An unmatched block end stays at depth
            // 0.
            if (block && op == kOpBlockEnd && depth > 0) --depth;
            indent[i] = depth;
            std::string line = CommandAsmName(*d.Row);
            std::vector<std::string> ops;
            for (const Piece& p : d.Ops) {
                // Structured block commands leave out their offsets and the assembler computes
                // them again. If the stored ones differ, the byte comparison fails and the next
                // form writes them out.
                if (block && (p.Letter == 'o' || p.Letter == 'w')) continue;
                if (p.Letter == 'o') ops.push_back(target(p.Value));
                else if (p.Letter == 'l') ops.push_back(LabelOperand(p.Value, labelLines));
                else ops.push_back(p.Text);
            }
            for (size_t k = 0; k < ops.size(); ++k) line += (k ? ", " : " ") + ops[k];
            lines[i] = line;
            if (block && (op == kOpIf || op == kOpElse || op == kOpWhile || op == kOpDebugIf)) ++depth;
        }
        auto places = [&](u32 offset) {
            if (labelLines)
                for (const SeenLabel& l : Node.Labels)
                    if (l.CodeOffset == offset) out += "@" + Name(l.Name) + ":\n";
            if (marks.count(offset)) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%%L%04X:\n", offset);
                out += buf;
            }
        };
        for (size_t i = 0; i < Cmds.size(); ++i) {
            places(Cmds[i].Pos);
            out += std::string(4 * indent[i], ' ') + lines[i] + "\n";
        }
        // Labels and marks at the point where decoding stopped have no command to stand before, so
        // they are printed here, ahead of the raw tail.
        places(DecodedEnd);
        if (DecodedEnd < CodeSize) RawBytes(out, DecodedEnd, CodeSize);
        return out;
    }

    std::string LabelOperand(u32 field, bool labelLines) const
    {
        // The operand holds the position of an entry in the label table, not a code offset, so it
        // is matched with FieldOffset.
        if (labelLines)
            for (const SeenLabel& l : Node.Labels)
                if (l.FieldOffset == field && FirstOfName(l) == &l) return "@" + Name(l.Name);
        return std::to_string(field);
    }

    void RawBytes(std::string& out, u32 from, u32 to) const
    {
        for (u32 i = from; i < to; i += kBytesPerLine) {
            out += ".bytes";
            for (u32 k = i; k < to && k < i + kBytesPerLine; ++k) {
                char buf[4];
                std::snprintf(buf, sizeof buf, " %02X", Code[k]);
                out += buf;
            }
            out += "\n";
        }
    }
};

} // namespace

bool DisassembleScript(const std::vector<u8>& bytes, const ScriptKey& key, int seen, std::string& text,
                       std::string& error)
{
    SeenNode node;
    node.Data = bytes;
    node.Size = static_cast<u32>(bytes.size());
    if (!AcceptScript(node, key.KeyCode.c_str(), key.IdLen, node.Size)) {
        error = "not a script of this game (its header or key-code field does not fit)";
        return false;
    }
    // The loop keeps the value from the last label: the end of its 4-byte offset field. With no
    // labels the table ends where it starts.
    u32 tableEnd = static_cast<u32>(kSeenLabelTableStart);
    for (const SeenLabel& l : node.Labels) tableEnd = static_cast<u32>(kSeenLabelTableStart + l.FieldOffset + 4);
    // The key code must follow the table directly and the code must start one byte after the key
    // code. Other layouts are refused here, because the text form has no way to express them.
    if (node.KeyCodeOffset != tableEnd || node.CodeStart != node.KeyCodeOffset + key.KeyCode.size() + 1) {
        error = "a script laid out otherwise than the assembler lays it out";
        return false;
    }
    Listing li(node);
    li.CodeSize = node.Size - node.CodeStart;
    li.Code = bytes.data() + node.CodeStart;
    Reader r{li.Code, li.CodeSize, 0};
    while (r.Pos < li.CodeSize) {
        Decoded d;
        u32 start = r.Pos;
        // A failed command puts Pos back to its start, so DecodedEnd marks the first byte that
        // goes out as raw data. Every decoded command takes at least its two opcode bytes, so the
        // loop ends.
        if (!Command(r, d)) {
            r.Pos = start;
            break;
        }
        li.Boundaries.insert(start);
        li.Cmds.push_back(std::move(d));
    }
    li.DecodedEnd = r.Pos;
    bool lines = li.LabelsAsLines();
    struct Variant {
        bool Structured, Lines, Raw;
    } variants[] = {{true, lines, false}, {false, lines, false}, {false, false, false}, {false, false, true}};
    for (const Variant& v : variants) {
        if (v.Lines && !lines) continue;
        std::string candidate = li.Render(v.Structured, v.Lines, v.Raw, seen);
        ScriptAsmResult back;
        // Only an exact match of the whole file is accepted, and text is not touched until then.
        if (AssembleScript(candidate, key, back) && back.Bytes == bytes) {
            text = candidate;
            return true;
        }
    }
    error = "the script cannot be written in the text form";
    return false;
}

std::string QuoteCp932(const std::string& s)
{
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        u8 b = static_cast<u8>(s[i]);
        // A double-byte character is taken as a unit, since its second byte can equal a backslash
        // (0x5C) and must not be escaped alone. A lead byte at the very end counts as a single
        // byte.
        size_t w = IsCp932Lead(b) && i + 1 < s.size() ? 2 : 1;
        std::string ch = s.substr(i, w), utf8, back;
        // Some CP932 codes share one Unicode character and would come back as another code, so the
        // round trip is tested for each character.
        bool clean = b >= 0x20 && b != 0x7F && Cp932ToUtf8(ch, utf8) && Utf8ToCp932(utf8, back) && back == ch;
        if (clean && (ch == "\"" || ch == "\\")) out += "\\" + ch;
        else if (clean) out += utf8;
        else
            for (char c : ch) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<u8>(c));
                out += buf;
            }
        i += w;
    }
    return out + "\"";
}

bool PlainName(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

const CommandRow* FindRowByAsmName(const std::string& name)
{
    static const std::map<std::string, const CommandRow*> names = [] {
        std::map<std::string, const CommandRow*> m;
        // emplace keeps the first row if a name occurs twice. The map is built on the first call
        // and points into the command table.
        for (size_t i = 0; i < CommandRowCount(); ++i) m.emplace(CommandAsmName(CommandRows()[i]), &CommandRows()[i]);
        return m;
    }();
    auto it = names.find(name);
    return it == names.end() ? nullptr : it->second;
}
