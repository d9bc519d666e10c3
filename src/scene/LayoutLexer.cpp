#include "scene/LayoutLexer.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include "scene/LayoutReader.h"

namespace scene {

std::string Describe(const TToken& t) {
    switch (t.Kind) {
        case TTokenKind::EndOfText: return "the end of the text";
        case TTokenKind::String: return "a string";
        default: return "'" + t.Text + "'";
    }
}

namespace {

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

// Expects a code of at most 0x10FFFF that is no surrogate, which ScanString makes sure of. For
// example, 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Never returns; Scan relies on this, as its last statement is a call to it.
void TLexer::Fail(int line, const std::string& message) const {
    throw ELayoutError(Source_, line, message);
}

TToken TLexer::Scan() {
    while (!AtEnd() && (Cur() == ' ' || Cur() == '\t' || Cur() == '\r' || Cur() == '\n')) {
        if (Cur() == '\n') ++Line_;
        ++Pos_;
    }
    // The end of the text is reported on the last line that holds anything, not on the
    // empty line after a final line break.
    if (AtEnd()) return {TTokenKind::EndOfText, "", LastLine_};
    LastLine_ = Line_;
    const char c = Cur();
    if (IsIdentStart(c)) return ScanIdentifier();
    // A sign belongs to a number only when a digit follows directly. Otherwise '+' becomes a
    // symbol below and '-' is refused.
    if (IsDigit(c) || ((c == '-' || c == '+') && IsDigit(At(Pos_ + 1)))) return ScanNumber();
    if (c == '\'' || c == '#') return ScanString();
    if (std::string_view("=:[],<>+").find(c) != std::string_view::npos) {
        ++Pos_;
        return {TTokenKind::Symbol, std::string(1, c), Line_};
    }
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
        Fail(Line_, std::string("unexpected character '") + c + "'");
    // Control and non-ASCII bytes are reported by value. The cast keeps that value positive where
    // char is signed: byte 0xC3 shows as #195.
    Fail(Line_, "unexpected character #" + std::to_string(static_cast<unsigned char>(c)));
}

TToken TLexer::ScanIdentifier() {
    const std::size_t start = Pos_;
    for (;;) {
        while (!AtEnd() && IsIdentChar(Cur())) ++Pos_;
        // A dotted name such as Font.Size is one token. A dot with no letter or underscore after
        // it is left behind, and the next Scan refuses it.
        if (At(Pos_) == '.' && IsIdentStart(At(Pos_ + 1))) {
            ++Pos_;
            continue;
        }
        break;
    }
    return {TTokenKind::Identifier, std::string(Text_.substr(start, Pos_ - start)), Line_};
}

TToken TLexer::ScanNumber() {
    const std::size_t start = Pos_;
    // Scan has already checked the first character, a digit or a sign with a digit after it.
    ++Pos_;
    while (!AtEnd() && IsDigit(Cur())) ++Pos_;
    if (At(Pos_) == '.' && IsDigit(At(Pos_ + 1))) {
        ++Pos_;
        while (!AtEnd() && IsDigit(Cur())) ++Pos_;
    }
    if ((At(Pos_) == 'e' || At(Pos_) == 'E') &&
        (IsDigit(At(Pos_ + 1)) ||
         ((At(Pos_ + 1) == '-' || At(Pos_ + 1) == '+') && IsDigit(At(Pos_ + 2))))) {
        // Passes the 'e' and the sign or first digit: in 1e-5 this skips "e-" and the loop takes
        // the 5.
        Pos_ += 2;
        while (!AtEnd() && IsDigit(Cur())) ++Pos_;
    }
    // Takes in the whole run before failing, so that 1.2.3 or 12e is reported in full rather than
    // split into tokens.
    if (!AtEnd() && (IsIdentChar(Cur()) || Cur() == '.')) {
        while (!AtEnd() && (IsIdentChar(Cur()) || Cur() == '.')) ++Pos_;
        Fail(Line_, "bad number '" + std::string(Text_.substr(start, Pos_ - start)) + "'");
    }
    return {TTokenKind::Number, std::string(Text_.substr(start, Pos_ - start)), Line_};
}

TToken TLexer::ScanString() {
    const int line = Line_;
    std::string value;
    std::uint32_t highSurrogate = 0;
    auto unpaired = [&] { Fail(Line_, "unpaired surrogate in a character code"); };
    while (!AtEnd() && (Cur() == '\'' || Cur() == '#')) {
        if (Cur() == '\'') {
            if (highSurrogate) unpaired();
            ++Pos_;
            for (;;) {
                if (AtEnd() || Cur() == '\n' || Cur() == '\r') Fail(line, "unterminated string");
                if (Cur() == '\'') {
                    if (At(Pos_ + 1) != '\'') break;
                    ++Pos_;
                }
                value += Cur();
                ++Pos_;
            }
            ++Pos_;
            continue;
        }
        ++Pos_;
        const bool hex = At(Pos_) == '$';
        if (hex) ++Pos_;
        const std::size_t start = Pos_;
        while (!AtEnd() &&
               (hex ? std::isxdigit(static_cast<unsigned char>(Cur())) != 0 : IsDigit(Cur())))
            ++Pos_;
        std::uint32_t code = 0;
        const auto digits = Text_.substr(start, Pos_ - start);
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            code > 0x10FFFF || (!AtEnd() && IsIdentChar(Cur())))
            Fail(Line_, "bad character code in a string");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (highSurrogate) unpaired();
            highSurrogate = code;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            if (!highSurrogate) unpaired();
            AppendUtf8(value, 0x10000 + ((highSurrogate - 0xD800) << 10) + (code - 0xDC00));
            highSurrogate = 0;
        } else {
            if (highSurrogate) unpaired();
            AppendUtf8(value, code);
        }
    }
    if (highSurrogate) unpaired();
    return {TTokenKind::String, std::move(value), line};
}

}  // namespace scene
