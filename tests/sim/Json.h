// A small JSON reader for the simulator's tests: enough to read a dump back, check that it is
// well-formed, and look values up by key. Numbers keep their text, so that a test can read a
// float back the way a consumer of the dump would.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simtest {

// Parses one JSON text into a tree of values and hands the tree out through accessors that throw
// std::runtime_error when the value is of another kind. Parse drives a nested reader whose Value
// picks a branch by the next character that is no blank and calls itself for what lies inside an
// array or object. The reader's methods share one position, and each branch leaves it just past
// what it has read. Accessors that return references point into the tree, so the root has to
// outlive them.
class TJson {
public:
    enum class TKind { Null, Boolean, Number, String, Array, Object };

    // Throws std::runtime_error on anything that is not exactly one JSON value.
    static TJson Parse(std::string_view text) {
        TReader r{text};
        TJson v = r.Value();
        // Blanks may follow the value, so a closing line feed passes. For "1 2" the value ends at
        // 1, the blanks move the position to 2, and 2 is not the size 3, so it fails there.
        r.Blanks();
        if (r.Pos != text.size()) r.Fail("text after the value");
        return v;
    }

    TKind Kind() const { return Kind_; }
    bool IsNull() const { return Kind_ == TKind::Null; }
    bool Bool() const { return Expect(TKind::Boolean).Bool_; }
    // The text has already passed NumberBody's grammar. A number too large for a double makes
    // std::stod throw std::out_of_range.
    double Number() const { return std::stod(Expect(TKind::Number).Text_); }
    // The number as written, for reading it back as a 32-bit float.
    const std::string& NumberText() const { return Expect(TKind::Number).Text_; }
    // Goes straight from the text to 32 bits. By way of Number() the value would be rounded twice
    // and could land on a neighbouring float.
    float Float() const { return std::stof(NumberText()); }
    const std::string& String() const { return Expect(TKind::String).Text_; }

    std::size_t Size() const {
        // Members are counted as written, so {"a":1,"a":2} has size 2. A value that is neither
        // array nor object throws in Expect.
        return Kind_ == TKind::Array ? Items_.size() : Expect(TKind::Object).Members_.size();
    }
    // An index past the end throws std::out_of_range from at(), not std::runtime_error.
    const TJson& operator[](std::size_t i) const { return Expect(TKind::Array).Items_.at(i); }
    const std::vector<TJson>& Items() const { return Expect(TKind::Array).Items_; }

    bool Has(std::string_view key) const {
        for (const auto& [k, v] : Expect(TKind::Object).Members_)
            if (k == key) return true;
        return false;
    }
    const TJson& operator[](std::string_view key) const {
        // With a duplicate key the first one written wins: {"a":1,"a":2} gives 1. A missing key
        // throws, so ask Has first when the key is optional.
        for (const auto& [k, v] : Expect(TKind::Object).Members_)
            if (k == key) return v;
        throw std::runtime_error("no key \"" + std::string(key) + "\"");
    }
    // The keys in the order written.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& [k, v] : Expect(TKind::Object).Members_) keys.push_back(k);
        return keys;
    }

private:
    // Returns the value itself, so that an accessor can check the kind and read the field in one
    // expression.
    const TJson& Expect(TKind kind) const {
        if (Kind_ != kind) throw std::runtime_error("JSON value of another kind");
        return *this;
    }

    struct TReader {
        // A view: the caller's text must live as long as the reader. The tree keeps copies and
        // does not need it afterwards.
        std::string_view Text;
        std::size_t Pos = 0;

        [[noreturn]] void Fail(const std::string& what) const {
            throw std::runtime_error("bad JSON at " + std::to_string(Pos) + ": " + what);
        }
        void Blanks() {
            while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t' ||
                                         Text[Pos] == '\n' || Text[Pos] == '\r'))
                ++Pos;
        }
        // Leaves the character in place for the caller to step over. After it returns, Pos is
        // inside the text, which NumberBody relies on for its first look.
        char Peek() {
            Blanks();
            if (Pos >= Text.size()) Fail("unexpected end");
            return Text[Pos];
        }
        void Literal(std::string_view word) {
            // Near the end substr gives a shorter piece, so "tru" fails the comparison instead of
            // being read past its end.
            if (Text.substr(Pos, word.size()) != word) Fail("expected " + std::string(word));
            Pos += word.size();
        }
        TJson Value() {
            TJson v;
            const char c = Peek();
            if (c == '{') {
                v.Kind_ = TKind::Object;
                ++Pos;
                // The empty object is settled before the loop, because the loop demands a key.
                // That is also why {"a":1,} fails: after the comma it meets '}' where a quote must
                // be.
                if (Peek() == '}') {
                    ++Pos;
                    return v;
                }
                for (;;) {
                    if (Peek() != '"') Fail("expected a key");
                    std::string key = StringBody();
                    if (Peek() != ':') Fail("expected ':'");
                    ++Pos;
                    v.Members_.emplace_back(std::move(key), Value());
                    const char sep = Peek();
                    ++Pos;
                    if (sep == '}') return v;
                    if (sep != ',') Fail("expected ',' or '}'");
                }
            }
            if (c == '[') {
                v.Kind_ = TKind::Array;
                ++Pos;
                if (Peek() == ']') {
                    ++Pos;
                    return v;
                }
                for (;;) {
                    // After a trailing comma, as in [1,], Value meets ']', takes it for a number
                    // and fails with "expected a digit".
                    v.Items_.push_back(Value());
                    const char sep = Peek();
                    ++Pos;
                    if (sep == ']') return v;
                    if (sep != ',') Fail("expected ',' or ']'");
                }
            }
            if (c == '"') {
                v.Kind_ = TKind::String;
                v.Text_ = StringBody();
                return v;
            }
            if (c == 't' || c == 'f') {
                v.Kind_ = TKind::Boolean;
                v.Bool_ = c == 't';
                Literal(v.Bool_ ? "true" : "false");
                return v;
            }
            if (c == 'n') {
                // The kind needs no setting here, since a new value starts out as Null.
                Literal("null");
                return v;
            }
            // Whatever began none of the other kinds is tried as a number, so a stray character is
            // refused by NumberBody.
            v.Kind_ = TKind::Number;
            v.Text_ = NumberBody();
            return v;
        }
        std::string NumberBody() {
            const std::size_t start = Pos;
            const auto digits = [&] {
                const std::size_t from = Pos;
                while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') ++Pos;
                // At least one digit is required, which refuses "1.", "2e" and a lone "-".
                if (Pos == from) Fail("expected a digit");
            };
            if (Text[Pos] == '-') ++Pos;
            // A leading zero stands alone. In "01" the number is "0", and the 1 left over is
            // refused by the caller as text after the value or a missing separator.
            if (Pos < Text.size() && Text[Pos] == '0')
                ++Pos;
            else
                digits();
            if (Pos < Text.size() && Text[Pos] == '.') {
                ++Pos;
                digits();
            }
            if (Pos < Text.size() && (Text[Pos] == 'e' || Text[Pos] == 'E')) {
                ++Pos;
                if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-')) ++Pos;
                digits();
            }
            return std::string(Text.substr(start, Pos - start));
        }
        // Must be called with Pos on the opening quote. Returns the text with its escapes decoded
        // and leaves Pos after the closing quote.
        std::string StringBody() {
            ++Pos;  // the opening quote
            std::string out;
            for (;;) {
                if (Pos >= Text.size()) Fail("unterminated string");
                const char c = Text[Pos++];
                if (c == '"') return out;
                // Where char is signed, bytes from 0x80 up are negative; without the cast UTF-8
                // text would be refused as control characters.
                if (static_cast<unsigned char>(c) < 0x20) Fail("raw control character");
                if (c != '\\') {
                    out += c;
                    continue;
                }
                if (Pos >= Text.size()) Fail("unterminated escape");
                const char e = Text[Pos++];
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': AppendCodePoint(out, Hex4()); break;
                    default: Fail("unknown escape");
                }
            }
        }
        std::uint32_t Hex4() {
            if (Pos + 4 > Text.size()) Fail("short \\u escape");
            const std::string digits(Text.substr(Pos, 4));
            Pos += 4;
            std::size_t used = 0;
            // used tells how many characters were converted: for "12g4" it is 2, and the escape is
            // refused.
            const auto v = static_cast<std::uint32_t>(std::stoul(digits, &used, 16));
            if (used != 4) Fail("bad \\u escape");
            return v;
        }
        // Code points of the Basic Multilingual Plane are all the dump ever escapes.
        static void AppendCodePoint(std::string& out, std::uint32_t cp) {
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                // Two bytes of UTF-8: 0xE9 becomes C3 A9.
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                // Three bytes of UTF-8: 0x20AC becomes E2 82 AC.
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
    };

    TKind Kind_ = TKind::Null;
    bool Bool_ = false;
    // The decoded text of a string, or a number exactly as written.
    std::string Text_;
    std::vector<TJson> Items_;
    // A vector of pairs rather than a map, so that the written order and duplicate keys are kept.
    std::vector<std::pair<std::string, TJson>> Members_;
};

// The first object of the tree below `node` (itself included) whose "name" is `name`;
// nullptr when there is none.
inline const TJson* FindNode(const TJson& node, std::string_view name) {
    if (node["name"].String() == name) return &node;
    // Depth first, in the order of the children. A visited node needs a "name" string and, unless
    // it matches, a "children" array, even an empty one; otherwise the accessors throw. The result
    // points into the caller's tree.
    for (const TJson& child : node["children"].Items())
        if (const TJson* found = FindNode(child, name)) return found;
    return nullptr;
}

}  // namespace simtest
