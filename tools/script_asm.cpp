// The script assembler: the text form into a seen????.sdt image with its
// header, scrambled label table, key-code field and scrambled texts.
#include "script_asm.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "gfx/data_pack.h"
#include "platform/plat_file.h"
#include "platform/plat_path.h"
#include "platform/plat_text.h"
#include "script/operands.h"
#include "script_asm_internal.h"
#include "base/byte_io.h"
#include "base/engine_constants.h"

namespace {

// Source text is read line by line; a line can add bytes to Code, add a label table entry or a
// mark, or set a header value. The parsing helpers move a shared Cursor and append encoded
// operands, and Assembler picks the encoding from the letters of the command's row. A named target
// may be defined later, so its four bytes stay zero until a fixup fills them, while blocks are
// patched from a stack as they close. After the last line, Build resolves the fixups and joins
// header, label table, key field and code. BuildPack stands apart from all this.
constexpr u16 kOpDebugIf = 0x0001, kOpIf = 0x0A3D, kOpElse = 0x0A3E, kOpWhile = 0x0A3F, kOpBreak = 0x0A40,
              kOpContinue = 0x0A41, kOpBlockEnd = 0xFFFE;

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A cursor over one operand's text.
struct Cursor {
    // Held by reference, so the string must outlive the cursor; callers therefore name their
    // string first and do not pass a temporary.
    const std::string& S;
    size_t I = 0;
    explicit Cursor(const std::string& s) : S(s) {}
    void Ws()
    {
        while (I < S.size() && (S[I] == ' ' || S[I] == '\t')) ++I;
    }
    bool End()
    {
        Ws();
        return I >= S.size();
    }
    char Peek()
    {
        Ws();
        return I < S.size() ? S[I] : 0;
    }
    // Matches a prefix, not a whole token: "<" also matches the start of "<=". On a mismatch only
    // leading blanks have been skipped, so the caller can try another token at the same place.
    bool Eat(const char* t)
    {
        Ws();
        size_t n = std::strlen(t);
        if (S.compare(I, n, t) != 0) return false;
        I += n;
        return true;
    }
};

// Reads a decimal or 0x number with an optional minus and accepts -2147483648 to 4294967295, so
// signed and unsigned spellings of a 32-bit value both work: -1 and 0xFFFFFFFF give the same four
// bytes once cast to u32. With no digits the cursor goes back to the start; a value out of range
// fails with the cursor moved.
bool ParseInt(Cursor& c, i64& v)
{
    c.Ws();
    size_t start = c.I;
    bool neg = c.I < c.S.size() && c.S[c.I] == '-';
    if (neg) ++c.I;
    int base = 10;
    if (c.S.compare(c.I, 2, "0x") == 0 || c.S.compare(c.I, 2, "0X") == 0) {
        base = 16;
        c.I += 2;
    }
    size_t digits = c.I;
    u64 n = 0;
    while (c.I < c.S.size()) {
        char ch = c.S[c.I];
        int d = ch >= '0' && ch <= '9' ? ch - '0' : base == 16 && ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : base == 16 && ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (d < 0) break;
        n = n * base + d;
        // Checked at each digit, so the 64-bit n cannot overflow however long the number is.
        if (n > 0xFFFFFFFFull) return false;
        ++c.I;
    }
    if (c.I == digits) {
        c.I = start;
        return false;
    }
    v = neg ? -static_cast<i64>(n) : static_cast<i64>(n);
    return v >= INT32_MIN && v <= 0xFFFFFFFFll;
}

void PutU16(std::vector<u8>& out, u32 v)
{
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
}

void PutU32(std::vector<u8>& out, u32 v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}

void PutU32At(std::vector<u8>& out, size_t pos, u32 v)
{
    for (int i = 0; i < 4; ++i) out[pos + i] = static_cast<u8>(v >> (8 * i));
}

// A quoted text into CP932 bytes.
bool ParseQuoted(Cursor& c, std::string& cp932, std::string& err)
{
    c.Ws();
    if (c.I >= c.S.size() || c.S[c.I] != '"') {
        err = "a quoted text was expected";
        return false;
    }
    ++c.I;
    cp932.clear();
    std::string run;
    auto flush = [&]() {
        std::string conv;
        if (!Utf8ToCp932(run, conv)) return false;
        cp932 += conv;
        run.clear();
        return true;
    };
    while (c.I < c.S.size() && c.S[c.I] != '"') {
        char ch = c.S[c.I++];
        if (ch != '\\') {
            run += ch;
            continue;
        }
        if (c.I >= c.S.size()) break;
        char e = c.S[c.I++];
        if (e == 'x') {
            if (c.I + 2 > c.S.size() || !isxdigit(static_cast<u8>(c.S[c.I])) ||
                !isxdigit(static_cast<u8>(c.S[c.I + 1]))) {
                err = "\\x takes two hex digits";
                return false;
            }
            // The text so far must be converted before the raw byte is appended, or the bytes
            // would change order. If conversion fails, run is left uncleared, so the flush after
            // the loop fails again and reports the error.
            if (!flush()) break;
            cp932 += static_cast<char>(std::stoi(c.S.substr(c.I, 2), nullptr, 16));
            c.I += 2;
            continue;
        }
        run += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
    if (c.I >= c.S.size()) {
        err = "a text without its closing quote";
        return false;
    }
    ++c.I;
    if (!flush()) {
        err = "a text with a character that has no Shift-JIS form";
        return false;
    }
    return true;
}

// The end mark is a zero byte under the same XOR, and 0 ^ key is the key itself. A text of n bytes
// therefore takes n + 1 bytes, a size that Resolve counts on for label names.
void PutScrambled(std::vector<u8>& out, const std::string& cp932)
{
    for (char ch : cp932) out.push_back(static_cast<u8>(ch) ^ kScriptTextKey);
    out.push_back(kScriptTextKey);
}

// The cursor must stand at the opening brace, which is skipped unchecked. Blanks may separate the
// bytes but not the two digits of one: "{0A ff}" gives two bytes, "{0 A}" fails.
bool ParseRaw(Cursor& c, std::vector<u8>& out, std::string& err)
{
    c.Ws();
    ++c.I; // '{'
    for (;;) {
        c.Ws();
        if (c.I >= c.S.size()) {
            err = "raw bytes without their closing }";
            return false;
        }
        if (c.S[c.I] == '}') {
            ++c.I;
            return true;
        }
        if (c.I + 2 > c.S.size() || !isxdigit(static_cast<u8>(c.S[c.I])) || !isxdigit(static_cast<u8>(c.S[c.I + 1]))) {
            err = "raw bytes are two hex digits each";
            return false;
        }
        out.push_back(static_cast<u8>(std::stoi(c.S.substr(c.I, 2), nullptr, 16)));
        c.I += 2;
    }
}

// A variable's store: 0..2 numeric, 3..5 string; -1 when none is named here.
int StoreAt(Cursor& c)
{
    static const char* names[] = {"DI", "DG", "DT", "SI", "SG", "ST"};
    c.Ws();
    // The opening bracket is part of the match. The order of the names matters, since
    // ParseVariable adds the position found to the first tag of its kind: "SG[" gives 4, which is
    // the string tag plus 1.
    for (int k = 0; k < 6; ++k)
        if (c.S.compare(c.I, 2, names[k]) == 0 && c.I + 2 < c.S.size() && c.S[c.I + 2] == '[') return k;
    return -1;
}

bool ParseValue(Cursor& c, std::vector<u8>& out, Syn& syn, std::string& err);

// A plain number as index gives the direct tag and four index bytes. A variable, or a value in
// parentheses, gives the nested tag followed by that value with its own tag: DI[5] is direct,
// DI[DG[5]] and DI[(5)] are nested. The index is gathered in inner and joined to the output after
// the closing bracket is found.
bool ParseVariable(Cursor& c, int store, std::vector<u8>& out, Syn& syn, std::string& err)
{
    c.I += 3; // "DI["
    bool isInt = store < 3;
    u8 direct = static_cast<u8>(isInt ? kTagIntVar + store : kTagStrVar + store - 3);
    u8 nested = static_cast<u8>(isInt ? kTagIntVarNested + store : kTagStrVarNested + store - 3);
    syn = isInt ? Syn::NumVar : Syn::StrVar;
    std::vector<u8> inner;
    Syn innerSyn;
    if (c.Eat("(")) {
        if (!ParseValue(c, inner, innerSyn, err)) return false;
        if (!c.Eat(")")) {
            err = "a nested index without its )";
            return false;
        }
        out.push_back(nested);
    } else if (StoreAt(c) >= 0) {
        if (!ParseValue(c, inner, innerSyn, err)) return false;
        out.push_back(nested);
    } else {
        i64 v;
        if (!ParseInt(c, v)) {
            err = "a variable index was expected";
            return false;
        }
        out.push_back(direct);
        PutU32(inner, static_cast<u32>(v));
    }
    if (!c.Eat("]")) {
        err = "a variable without its ]";
        return false;
    }
    out.insert(out.end(), inner.begin(), inner.end());
    return true;
}

// One operand: an integer, a variable, a text or raw bytes.
bool ParseValue(Cursor& c, std::vector<u8>& out, Syn& syn, std::string& err)
{
    char p = c.Peek();
    if (p == '{') {
        syn = Syn::Raw;
        return ParseRaw(c, out, err);
    }
    if (p == '"') {
        std::string text;
        if (!ParseQuoted(c, text, err)) return false;
        syn = Syn::Str;
        out.push_back(kTagStr);
        PutScrambled(out, text);
        return true;
    }
    int store = StoreAt(c);
    if (store >= 0) return ParseVariable(c, store, out, syn, err);
    i64 v;
    if (!ParseInt(c, v)) {
        err = "an operand was expected";
        return false;
    }
    syn = Syn::Int;
    out.push_back(kTagInt);
    PutU32(out, static_cast<u32>(v));
    return true;
}

struct OpTok {
    const char* Text;
    u8 Code;
};
const OpTok kCalcOps[] = {{"+", kCalcAdd}, {"-", kCalcSub}, {"*", kCalcMul}, {"/", kCalcDiv},
                          {"%", kCalcMod}, {"&", kCalcAnd}, {"|", kCalcOr},  {"^", kCalcXor}};
// The two-character comparisons must stand before "<" and ">", because the first match is taken:
// with "<" first, "a<=b" would leave "=b" to be read as a term.
const OpTok kCondOps[] = {{"==", kCondEq}, {"!=", kCondNe}, {"<=", kCondLe}, {">=", kCondGe},
                          {"<", kCondLt},  {">", kCondGt},  {"&&", kCondAnd}, {"||", kCondOr}};

// Each term is written as a lead byte (0 for a value, kTermNested for a parenthesis), the term,
// and then an operator code or a final 0. "1+2" becomes 0, the value 1, kCalcAdd, 0, the value 2,
// 0. Operators are stored in the order written with no precedence applied, so grouping needs
// parentheses.
bool ParseExpr(Cursor& c, bool cond, bool nested, std::vector<u8>& out, std::string& err)
{
    for (;;) {
        if (c.Eat("(")) {
            out.push_back(kTermNested);
            if (!ParseExpr(c, cond, true, out, err)) return false;
            if (!c.Eat(")")) {
                err = "a nested expression without its )";
                return false;
            }
        } else {
            out.push_back(0);
            Syn syn;
            if (!ParseValue(c, out, syn, err)) return false;
            if (syn != Syn::Int && syn != Syn::NumVar && syn != Syn::Raw) {
                err = "an expression term must be a number";
                return false;
            }
        }
        // A closing parenthesis ends the expression only inside a nested one; at the top level it
        // is reported as a missing operator. A nested expression that runs out of text also ends
        // here, and the caller then finds its parenthesis missing.
        if (c.End() || (nested && c.Peek() == ')')) {
            out.push_back(0);
            return true;
        }
        bool found = false;
        const OpTok* ops = cond ? kCondOps : kCalcOps;
        // The bound 8 is the length of both operator tables and has to follow them if one grows.
        for (size_t i = 0; i < 8 && !found; ++i)
            if (c.Eat(ops[i].Text)) {
                out.push_back(ops[i].Code);
                found = true;
            }
        if (!found) {
            err = cond ? "a comparison or && || was expected" : "an operator + - * / % & | ^ was expected";
            return false;
        }
    }
}

// Cuts at commas that are outside quotes and brackets, so an index, a parenthesis or a text may
// hold commas.
std::vector<std::string> SplitOperands(const std::string& s)
{
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    bool quote = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char ch = s[i];
        if (quote) {
            cur += ch;
            // The character after a backslash is taken along unseen, so an escaped quote does not
            // end the text.
            if (ch == '\\' && i + 1 < s.size()) cur += s[++i];
            else if (ch == '"') quote = false;
            continue;
        }
        if (ch == '"') quote = true;
        if (ch == '(' || ch == '[' || ch == '{') ++depth;
        if (ch == ')' || ch == ']' || ch == '}') --depth;
        if (ch == ',' && depth == 0) {
            out.push_back(Trim(cur));
            cur.clear();
            continue;
        }
        cur += ch;
    }
    // Blank text gives no operands at all, but after a comma an empty last one is kept: "1," gives
    // two, and Operand then reports the second as missing.
    if (!Trim(cur).empty() || !out.empty()) out.push_back(Trim(cur));
    return out;
}

// The text before a '#' that is not inside a quote or raw bytes.
std::string StripComment(const std::string& line)
{
    bool quote = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (quote) {
            if (line[i] == '\\') ++i;
            else if (line[i] == '"') quote = false;
        } else if (line[i] == '"') {
            quote = true;
        } else if (line[i] == '#') {
            return line.substr(0, i);
        }
    }
    return line;
}

// A name after @ or %: a plain word or a quoted text (CP932).
bool ParseName(Cursor& c, std::string& name, std::string& err)
{
    if (c.Peek() == '"') return ParseQuoted(c, name, err);
    size_t start = c.I;
    while (c.I < c.S.size() && IsNameChar(c.S[c.I])) ++c.I;
    name = c.S.substr(start, c.I - start);
    if (name.empty()) err = "a name was expected";
    return !name.empty();
}

// A four-byte gap in Code at Pos that Resolve fills once all names are known. Line is kept so that
// an unknown name is reported where it was used.
struct Fixup {
    size_t Pos;
    bool LabelField; // the label's table field, else a code offset
    bool Mark;
    std::string Name;
    int Line;
};

// An open block waiting for its closing brace. TargetPos and Ends are places of four-byte gaps in
// Code that get the offset just past the close.
struct Block {
    u16 Opcode;
    u32 Head;                 // code offset of the opening command
    size_t TargetPos;         // where its offset goes
    std::vector<size_t> Ends; // break and continue offsets of a loop
};

// One row of the label table, in source order; that order fixes where each field stands. With
// ByMark set, Offset is not valid until Resolve has looked up the mark.
struct Entry {
    std::string Name;
    bool ByMark = false;
    std::string Mark;
    u32 Offset = 0;
    int Line = 0;
};

// Holds the state of one run. Key and Out are references and must outlive it. Offsets kept here
// count from the start of Code, not of the file. Methods that fail leave the reason in Err and the
// place in Line, from which AssembleScript makes the message.
struct Assembler {
    Assembler(const ScriptKey& key, ScriptAsmResult& out) : Key(key), Out(out) {}
    const ScriptKey& Key;
    ScriptAsmResult& Out;
    std::vector<u8> Code;
    std::vector<Fixup> Fixups;
    std::vector<Block> Blocks;
    std::vector<Entry> Entries;
    std::map<std::string, u32> Marks;
    // The highest numbers used so far; -1 means none, so the first automatic number is 0 and the
    // count written to the header is the maximum plus 1.
    i64 MaxKidoku = -1, MaxSel = -1;
    // Counts set by a directive, with -1 for not given. A wider type than u32 keeps a given count
    // of 0 or 0xFFFFFFFF apart from that.
    i64 KidokuCount = -1, SelCount = -1;
    int Line = 0;
    std::string Err;

    bool Fail(const std::string& e)
    {
        Err = e;
        return false;
    }

    // A block or label target: @label, %mark or a number.
    bool Target(const std::string& text, bool labelField)
    {
        Cursor c(text);
        if (c.Peek() == '@' || c.Peek() == '%') {
            bool mark = c.Peek() == '%';
            if (mark && labelField) return Fail("a label operand names a label (@name), not a mark");
            ++c.I;
            std::string name;
            if (!ParseName(c, name, Err) || !c.End()) return Fail(Err.empty() ? "a bad target" : Err);
            Fixups.push_back({Code.size(), labelField, mark, name, Line});
            PutU32(Code, 0);
            return true;
        }
        i64 v;
        if (!ParseInt(c, v) || !c.End()) return Fail("a target (@label, %mark or a number) was expected");
        PutU32(Code, static_cast<u32>(v));
        return true;
    }

    bool Number(const std::string& text, u32& v)
    {
        Cursor c(text);
        i64 n;
        if (!ParseInt(c, n) || !c.End()) return Fail("a number was expected: " + text);
        v = static_cast<u32>(n);
        return true;
    }

    bool LooksNumeric(const std::string& text)
    {
        Cursor c(text);
        i64 n;
        return ParseInt(c, n) && c.End();
    }

    // Encodes one operand as its signature letter asks. Expressions, targets, plain numbers and
    // texts have fixed forms without a value tag; the remaining letters take a tagged value that
    // LetterAccepts checks. A leading ! skips that check but not the parsing.
    bool Operand(char letter, const std::string& text)
    {
        if (text.empty()) return Fail("an operand is missing");
        bool forced = text[0] == '!';
        Cursor c(text);
        if (forced) c.I = 1;
        switch (letter) {
        case 'c':
        case 'e':
            if (!ParseExpr(c, letter == 'c', false, Code, Err)) return false;
            return c.End() || Fail("text after the expression");
        case 'l':
        case 'o': return Target(text, letter == 'l');
        case 'w': {
            u32 v;
            if (!Number(text, v)) return false;
            PutU16(Code, v);
            return true;
        }
        case 'd':
        case 'k':
        case 'K': {
            u32 v;
            if (!Number(text, v)) return false;
            PutU32(Code, v);
            // For 'd' this refers to MaxSel too, but the next condition keeps it from being
            // changed.
            i64& max = letter == 'k' ? MaxKidoku : MaxSel;
            // A number given by hand raises the maximum, so automatic ones continue after it:
            // after 7 comes 8. A lower number leaves the maximum alone.
            if (letter != 'd' && static_cast<i64>(v) > max) max = v;
            return true;
        }
        case 't': {
            std::string s;
            if (c.Peek() == '{') return ParseRaw(c, Code, Err) && (c.End() || Fail("text after the raw bytes"));
            if (!ParseQuoted(c, s, Err)) return false;
            PutScrambled(Code, s);
            return c.End() || Fail("text after the text");
        }
        }
        Syn syn;
        // Encoded aside first, so an operand that is refused adds nothing to Code.
        std::vector<u8> bytes;
        if (!ParseValue(c, bytes, syn, Err)) return false;
        if (!c.End()) return Fail("text after the operand: " + text);
        if (!forced && syn != Syn::Raw && !LetterAccepts(letter, syn))
            return Fail(std::string("this operand does not fit (write !operand to force it): ") + text);
        Code.insert(Code.end(), bytes.begin(), bytes.end());
        return true;
    }

    void AutoIndex(char letter)
    {
        i64& max = letter == 'k' ? MaxKidoku : MaxSel;
        PutU32(Code, static_cast<u32>(++max));
    }

    // Handles the forms whose offsets come from braces. done is false when the operand count does
    // not fit such a form, and Command then encodes the same opcode by its signature, with targets
    // written out.
    bool StructuredBlock(const CommandRow& row, const std::vector<std::string>& ops, u32 head, bool& done)
    {
        u16 op = row.Opcode;
        done = true;
        if ((op == kOpIf || op == kOpWhile) && ops.size() == 1) {
            if (!Operand('c', ops[0])) return false;
        } else if ((op == kOpElse || op == kOpDebugIf) && ops.empty()) {
        } else if ((op == kOpBreak || op == kOpContinue) && ops.empty()) {
            Block* loop = nullptr;
            // Searched from the innermost block outwards, passing over if and else blocks, so a
            // break inside an if leaves the loop around it. Break and continue are laid out alike:
            // the loop's head, then its end, which is filled in at the close.
            for (auto it = Blocks.rbegin(); it != Blocks.rend() && !loop; ++it)
                if (it->Opcode == kOpWhile) loop = &*it;
            if (!loop) return Fail(std::string(row.Name) + " outside a while{ block");
            PutU32(Code, loop->Head);
            loop->Ends.push_back(Code.size());
            PutU32(Code, 0);
            return true;
        } else if (op == kOpBlockEnd && ops.empty()) {
            if (Blocks.empty()) return Fail("} without an open block");
            // Copied because the next line removes it from the stack.
            Block b = Blocks.back();
            Blocks.pop_back();
            PutU16(Code, b.Opcode);
            size_t offsetPos = Code.size();
            PutU32(Code, 0);
            u32 after = static_cast<u32>(Code.size());
            // The close of a loop points back to its head, so that the condition is met again;
            // other closes point just past themselves. For an if at 0 with condition 1==1, the
            // condition takes 2 to 15, the gap 16 to 19, and an empty body puts the close at 20 to
            // 27: both offsets become 28. In a while the close gets 0 and the gap 28.
            PutU32At(Code, offsetPos, b.Opcode == kOpWhile ? b.Head : after);
            PutU32At(Code, b.TargetPos, after);
            for (size_t e : b.Ends) PutU32At(Code, e, after);
            return true;
        } else {
            done = false;
            return true;
        }
        // Reached by the opening commands. The gap stands after the condition, so its place is not
        // known until the condition has been encoded.
        Blocks.push_back({op, head, Code.size(), {}});
        PutU32(Code, 0);
        return true;
    }

    // The signature's letters, groups repeated until the operands run out.
    bool Operands(const CommandRow& row, const std::vector<std::string>& ops)
    {
        const char* sig = row.Operands;
        size_t next = 0;
        for (const char* p = sig; *p;) {
            if (*p == '(') {
                const char* close = std::strchr(p, ')');
                std::string group(p + 1, close);
                while (next < ops.size()) {
                    if (next + group.size() > ops.size()) return Fail("an incomplete group of operands");
                    for (char letter : group)
                        if (!Operand(letter, ops[next++])) return false;
                }
                Code.push_back(kArgListEnd);
                p = close + 2; // past ")*"
                continue;
            }
            char letter = *p++;
            // Writes a fixed value and uses up no operand.
            if (letter == 'm') {
                PutU16(Code, 0x1111);
                continue;
            }
            // The number may be left out: when the next operand is absent or not a plain number,
            // it stays for the next letter and an automatic number is written.
            if ((letter == 'k' || letter == 'K') && (next >= ops.size() || !LooksNumeric(ops[next]))) {
                AutoIndex(letter);
                continue;
            }
            if (next >= ops.size()) return Fail(std::string("too few operands for ") + row.Name);
            if (!Operand(letter, ops[next++])) return false;
        }
        if (next < ops.size()) return Fail(std::string("too many operands for ") + row.Name);
        return true;
    }

    bool Command(const CommandRow& row, const std::string& rest)
    {
        // Taken before the opcode is written, since a loop must jump back to the opcode and not to
        // its condition.
        u32 head = static_cast<u32>(Code.size());
        PutU16(Code, row.Opcode);
        std::vector<std::string> ops = SplitOperands(rest);
        bool done;
        if (!StructuredBlock(row, ops, head, done)) return false;
        return done || Operands(row, ops);
    }

    bool Directive(const std::string& line)
    {
        Cursor c(line);
        if (c.Eat(".seen")) {
            u32 v;
            if (!Number(line.substr(c.I), v)) return false;
            Out.HasSeen = true;
            Out.Seen = static_cast<u16>(v);
            return true;
        }
        if (c.Eat(".kidoku") || c.Eat(".selkidoku")) {
            // Both names share this branch, so the line's start is compared again to tell which
            // one matched.
            bool sel = line.compare(0, 10, ".selkidoku") == 0;
            u32 v;
            if (!Number(line.substr(c.I), v)) return false;
            (sel ? SelCount : KidokuCount) = v;
            return true;
        }
        if (c.Eat(".label")) {
            Entry e;
            e.Line = Line;
            c.Ws();
            if (!ParseName(c, e.Name, Err)) return false;
            if (c.Eat("%")) {
                e.ByMark = true;
                if (!ParseName(c, e.Mark, Err)) return false;
            } else {
                i64 v;
                if (!ParseInt(c, v)) return Fail(".label needs a code offset or a %mark");
                e.Offset = static_cast<u32>(v);
            }
            if (!c.End()) return Fail("text after .label");
            Entries.push_back(e);
            return true;
        }
        if (c.Eat(".bytes")) {
            // Braces are added because ParseRaw expects them. The bytes go into Code as they are,
            // without opcode or tag.
            std::string raw = "{" + line.substr(c.I) + "}";
            Cursor r(raw);
            return ParseRaw(r, Code, Err);
        }
        return Fail("unknown directive: " + line);
    }

    // The line must be trimmed and not empty, as its first character is read at once and decides
    // the kind.
    bool Item(const std::string& line)
    {
        if (line[0] == '.') return Directive(line);
        if (line[0] == '@' || line[0] == '%') {
            Cursor c(line);
            ++c.I;
            std::string name;
            if (!ParseName(c, name, Err)) return false;
            if (!c.Eat(":") || !c.End()) return Fail("a label or mark is \"@name:\" or \"%name:\" on its own line");
            std::string shown = line.substr(1, line.rfind(':') - 1);
            u32 pos = static_cast<u32>(Code.size());
            if (line[0] == '%') {
                // A mark must be unique. A label may repeat: each definition gets its own table
                // entry, and references by name use the first.
                if (Marks.count(name)) return Fail("a mark defined twice: " + shown);
                Marks[name] = pos;
            } else {
                Entry e;
                e.Name = name;
                e.Offset = pos;
                e.Line = Line;
                Entries.push_back(e);
            }
            // Keyed by the name as written in the source, without its quotes, where Entries and
            // Marks hold the CP932 form. The first place of a name is kept, and the position
            // counts from the code's start until Resolve shifts it.
            Out.Places.emplace(shown[0] == '"' ? shown.substr(1, shown.size() - 2) : shown, pos);
            return true;
        }
        const CommandRow* row = nullptr;
        size_t nameLen = 0;
        if (line.compare(0, 2, "0x") == 0) {
            size_t end = line.find_first_of(" \t");
            std::string hex = line.substr(0, end);
            Cursor hc(hex);
            i64 op;
            if (ParseInt(hc, op) && hc.End() && op >= 0 && op <= 0xFFFF) row = FindCommandRow(static_cast<u16>(op));
            nameLen = hex.size();
        } else {
            // Tries the longest text first and shortens it at blanks, so a command name may
            // contain spaces and wins over a shorter name that begins it. "a b 1" is looked up as
            // "a b 1", then "a b", then "a".
            for (size_t n = line.size(); n > 0 && !row; --n) {
                if (n < line.size() && line[n] != ' ' && line[n] != '\t') continue;
                row = FindRowByAsmName(line.substr(0, n));
                nameLen = n;
            }
        }
        if (!row) return Fail("unknown command: " + line);
        return Command(*row, line.substr(nameLen));
    }

    // Runs once, after the last line: it needs all names and the final table order, and a second
    // run would shift Places twice.
    bool Resolve(u32 codeStart)
    {
        std::map<std::string, std::pair<u32, u32>> first; // name -> (code offset, field offset)
        u32 field = 0;
        for (Entry& e : Entries) {
            if (e.ByMark) {
                auto m = Marks.find(e.Mark);
                if (m == Marks.end()) {
                    Line = e.Line;
                    return Fail("no mark %" + e.Mark);
                }
                e.Offset = m->second;
            }
            // A field stands after its scrambled name and the end byte. If the first name is "ab",
            // its field is at 3 from the table's start, and the next name begins
            // kSeenLabelFieldSize later. That size has to match the four bytes Build writes.
            field += static_cast<u32>(e.Name.size()) + 1;
            // emplace does not replace an existing name, which makes the first of several equal
            // labels the one that is used.
            first.emplace(e.Name, std::make_pair(e.Offset, field));
            field += kSeenLabelFieldSize;
        }
        for (const Fixup& f : Fixups) {
            Line = f.Line;
            u32 value;
            if (f.Mark) {
                auto m = Marks.find(f.Name);
                if (m == Marks.end()) return Fail("no mark %" + f.Name);
                value = m->second;
            } else {
                auto l = first.find(f.Name);
                if (l == first.end()) return Fail("no label @" + f.Name);
                value = f.LabelField ? l->second.second : l->second.first;
            }
            PutU32At(Code, f.Pos, value);
        }
        // From here on the places count from the start of the file.
        for (auto& p : Out.Places) p.second += codeStart;
        return true;
    }

    bool Build()
    {
        std::vector<u8> table;
        // This first table serves for its size alone. Offsets have a fixed width, so entries still
        // waiting for a mark do not change it, and codeStart can be worked out before Resolve
        // needs it.
        for (const Entry& e : Entries) {
            PutScrambled(table, e.Name);
            PutU32(table, e.Offset);
        }
        size_t keyLen = Key.KeyCode.size();
        u32 keyOffset = static_cast<u32>(kSeenHeaderSize + table.size());
        u32 codeStart = static_cast<u32>(keyOffset + keyLen + 1);
        if (!Resolve(codeStart)) return false;
        // Resolving filled the table's offsets of .label entries by mark.
        table.clear();
        for (const Entry& e : Entries) {
            PutScrambled(table, e.Name);
            PutU32(table, e.Offset);
        }
        std::vector<u8>& out = Out.Bytes;
        out.clear();
        // The five values written from here must fill kSeenHeaderSize bytes, as keyOffset and
        // codeStart were computed from it.
        PutU32(out, codeStart);
        PutU32(out, static_cast<u32>(KidokuCount >= 0 ? KidokuCount : MaxKidoku + 1));
        PutU32(out, static_cast<u32>(SelCount >= 0 ? SelCount : MaxSel + 1));
        PutU32(out, static_cast<u32>(Entries.size()));
        PutU32(out, keyOffset);
        out.insert(out.end(), table.begin(), table.end());
        // A copy, since the scrambling works in place and Key is shared with the caller. It takes
        // the total file size, so Code must be complete by now.
        std::string field = Key.KeyCode;
        u32 total = static_cast<u32>(codeStart + Code.size());
        ScrambleScriptKeyCode(field.data(), keyLen, total, Key.IdLen);
        out.insert(out.end(), field.begin(), field.end());
        out.push_back(0);
        out.insert(out.end(), Code.begin(), Code.end());
        return true;
    }
};

} // namespace

// Letters not listed accept any kind. Raw bytes and forced operands do not reach this check from
// Operand.
bool LetterAccepts(char letter, Syn syn)
{
    switch (letter) {
    case 'i': return syn == Syn::Int || syn == Syn::NumVar;
    case 'v': return syn == Syn::NumVar;
    case 's': return syn == Syn::Str || syn == Syn::StrVar;
    case 'S': return syn == Syn::StrVar;
    }
    return true;
}

// Stops at the first error. out is cleared at the start and Bytes is filled after everything has
// resolved, so a failed run leaves no bytes, though Places and the .seen value may already be set.
bool AssembleScript(const std::string& text, const ScriptKey& key, ScriptAsmResult& out)
{
    out = ScriptAsmResult{};
    Assembler a(key, out);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = Trim(StripComment(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos)));
        ++a.Line;
        if (!line.empty() && !a.Item(line)) {
            out.Error = "line " + std::to_string(a.Line) + ": " + a.Err;
            return false;
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    // Must come before Build, because an open block still has a zero where its end offset belongs.
    if (!a.Blocks.empty()) {
        out.Error = "a block is not closed with }";
        return false;
    }
    if (!a.Build()) {
        out.Error = "line " + std::to_string(a.Line) + ": " + a.Err;
        return false;
    }
    return true;
}

// Pads to four digits, so 7 gives seen0007.sdt; a five-digit number is written in full and still
// fits the buffer.
std::string SeenFileName(u16 seen)
{
    char name[16];
    std::snprintf(name, sizeof name, "seen%04u.sdt", seen);
    return name;
}

// result may be null. When given, it receives the outcome even if the script has no .seen line or
// the file cannot be written.
bool AssembleScriptFile(const std::string& text, const ScriptKey& key, const std::string& folder, std::string& error,
                        ScriptAsmResult* result)
{
    ScriptAsmResult local;
    ScriptAsmResult& r = result ? *result : local;
    if (!AssembleScript(text, key, r)) {
        error = r.Error;
        return false;
    }
    if (!r.HasSeen) {
        error = "the script has no .seen line";
        return false;
    }
    std::string path = JoinPath(folder, SeenFileName(r.Seen));
    if (!PlatWriteFileSafe(path, r.Bytes.data(), r.Bytes.size())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Writes the index size, one entry per member, then all data in the same order. Offsets count from
// the end of the index: members of 10 and 5 bytes get 0 and 10. kPackEntrySize has to equal the
// name field plus the two numbers.
std::vector<u8> BuildPack(const std::vector<std::pair<std::string, std::vector<u8>>>& members)
{
    std::vector<u8> out;
    u32 indexSize = static_cast<u32>(members.size() * kPackEntrySize);
    PutU32(out, indexSize);
    u32 offset = 0;
    for (const auto& m : members) {
        std::vector<u8> name(kNameField, 0);
        // A longer name is cut to leave at least one zero byte at the end of its field.
        std::memcpy(name.data(), m.first.data(), std::min(m.first.size(), kNameField - 1));
        out.insert(out.end(), name.begin(), name.end());
        PutU32(out, offset);
        PutU32(out, static_cast<u32>(m.second.size()));
        offset += static_cast<u32>(m.second.size());
    }
    for (const auto& m : members) out.insert(out.end(), m.second.begin(), m.second.end());
    return out;
}
