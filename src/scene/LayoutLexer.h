// The tokens of a stored layout (see LayoutReader.h), split off the text one at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace scene {

enum class TTokenKind { EndOfText, Identifier, Number, String, Symbol };

struct TToken {
    TTokenKind Kind = TTokenKind::EndOfText;
    // The spelling, except for strings, which hold their decoded value.
    std::string Text;
    int Line = 1;

    bool Is(TTokenKind kind, std::string_view text) const { return Kind == kind && Text == text; }
    bool IsKeyword(std::string_view word) const { return Is(TTokenKind::Identifier, word); }
    bool IsSymbol(char c) const {
        return Kind == TTokenKind::Symbol && Text.size() == 1 && Text[0] == c;
    }
};

// How an error message names a token: its spelling in quotes, or what it is.
std::string Describe(const TToken& t);

// Splits the text into tokens on demand, so that the first fault in reading order is the one
// reported. Line breaks carry no meaning: a value may continue on the next line. Faults throw
// ELayoutError naming `source` and the line.
class TLexer {
public:
    TLexer(std::string_view text, const std::string& source) : Text_(text), Source_(source) {}

    const TToken& Peek() {
        if (!Peeked_) Peeked_ = Scan();
        return *Peeked_;
    }
    TToken Next() {
        TToken t = Peek();
        Peeked_.reset();
        return t;
    }

    [[noreturn]] void Fail(int line, const std::string& message) const;

private:
    bool AtEnd() const { return Pos_ >= Text_.size(); }
    char Cur() const { return Text_[Pos_]; }
    char At(std::size_t i) const { return i < Text_.size() ? Text_[i] : '\0'; }

    TToken Scan();
    // A name or a dotted property path.
    TToken ScanIdentifier();
    TToken ScanNumber();
    // Quoted runs ('' inside is one quote) and character codes (#10, #$0A) written without
    // space between them form one string. Codes are UTF-16 units: a surrogate pair of codes
    // becomes one UTF-8 character.
    TToken ScanString();

    std::string_view Text_;
    const std::string& Source_;
    std::size_t Pos_ = 0;
    int Line_ = 1;
    int LastLine_ = 1;
    std::optional<TToken> Peeked_;
};

}  // namespace scene
