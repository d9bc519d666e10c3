#include "scene/LayoutReader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "scene/ClassRegistry.h"
#include "scene/Control.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

namespace scene {

ELayoutError::ELayoutError(std::string source, int line, std::string message)
    : std::runtime_error(source + ":" + std::to_string(line) + ": " + message),
      Source_(std::move(source)),
      Line_(line),
      Message_(std::move(message)) {}

namespace {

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

std::string Describe(const TToken& t) {
    switch (t.Kind) {
        case TTokenKind::EndOfText: return "the end of the text";
        case TTokenKind::String: return "a string";
        default: return "'" + t.Text + "'";
    }
}

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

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

// Splits the text into tokens on demand, so that the first fault in reading order is the one
// reported. Line breaks carry no meaning: a value may continue on the next line.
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

    [[noreturn]] void Fail(int line, const std::string& message) const {
        throw ELayoutError(Source_, line, message);
    }

private:
    bool AtEnd() const { return Pos_ >= Text_.size(); }
    char Cur() const { return Text_[Pos_]; }
    char At(std::size_t i) const { return i < Text_.size() ? Text_[i] : '\0'; }

    TToken Scan() {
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
        if (IsDigit(c) || ((c == '-' || c == '+') && IsDigit(At(Pos_ + 1)))) return ScanNumber();
        if (c == '\'' || c == '#') return ScanString();
        if (std::string_view("=:[],<>+").find(c) != std::string_view::npos) {
            ++Pos_;
            return {TTokenKind::Symbol, std::string(1, c), Line_};
        }
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
            Fail(Line_, std::string("unexpected character '") + c + "'");
        Fail(Line_, "unexpected character #" + std::to_string(static_cast<unsigned char>(c)));
    }

    // A name or a dotted property path.
    TToken ScanIdentifier() {
        const std::size_t start = Pos_;
        for (;;) {
            while (!AtEnd() && IsIdentChar(Cur())) ++Pos_;
            if (At(Pos_) == '.' && IsIdentStart(At(Pos_ + 1))) {
                ++Pos_;
                continue;
            }
            break;
        }
        return {TTokenKind::Identifier, std::string(Text_.substr(start, Pos_ - start)), Line_};
    }

    TToken ScanNumber() {
        const std::size_t start = Pos_;
        ++Pos_;
        while (!AtEnd() && IsDigit(Cur())) ++Pos_;
        if (At(Pos_) == '.' && IsDigit(At(Pos_ + 1))) {
            ++Pos_;
            while (!AtEnd() && IsDigit(Cur())) ++Pos_;
        }
        if ((At(Pos_) == 'e' || At(Pos_) == 'E') &&
            (IsDigit(At(Pos_ + 1)) ||
             ((At(Pos_ + 1) == '-' || At(Pos_ + 1) == '+') && IsDigit(At(Pos_ + 2))))) {
            Pos_ += 2;
            while (!AtEnd() && IsDigit(Cur())) ++Pos_;
        }
        if (!AtEnd() && (IsIdentChar(Cur()) || Cur() == '.')) {
            while (!AtEnd() && (IsIdentChar(Cur()) || Cur() == '.')) ++Pos_;
            Fail(Line_, "bad number '" + std::string(Text_.substr(start, Pos_ - start)) + "'");
        }
        return {TTokenKind::Number, std::string(Text_.substr(start, Pos_ - start)), Line_};
    }

    // Quoted runs ('' inside is one quote) and character codes (#10, #$0A) written without
    // space between them form one string. Codes are UTF-16 units, as the format's writers
    // emit them, so a surrogate pair becomes one UTF-8 character.
    TToken ScanString() {
        const int line = Line_;
        std::string value;
        std::uint32_t highSurrogate = 0;
        auto unpaired = [&] { Fail(Line_, "unpaired surrogate in a character code"); };
        while (!AtEnd() && (Cur() == '\'' || Cur() == '#')) {
            if (Cur() == '\'') {
                if (highSurrogate) unpaired();
                ++Pos_;
                for (;;) {
                    if (AtEnd() || Cur() == '\n' || Cur() == '\r')
                        Fail(line, "unterminated string");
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
            while (!AtEnd() && (hex ? std::isxdigit(static_cast<unsigned char>(Cur())) != 0
                                    : IsDigit(Cur())))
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

    std::string_view Text_;
    const std::string& Source_;
    std::size_t Pos_ = 0;
    int Line_ = 1;
    int LastLine_ = 1;
    std::optional<TToken> Peeked_;
};

// One item of a gradient's point collection while it is being read: published like any
// other object, so that its settings go through the same value reading and checks.
class TGradientPointItem : public TPersistent {
public:
    static const TTypeInfo& StaticTypeInfo() {
        static const TTypeInfo info(
            "TGradientPoint", nullptr,
            {props::Color<TGradientPointItem>("Color", &TGradientPointItem::Color,
                                              &TGradientPointItem::SetColor),
             props::Float<TGradientPointItem>("Offset", &TGradientPointItem::Offset,
                                              &TGradientPointItem::SetOffset)});
        return info;
    }
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    TAlphaColor Color() const { return Point.Color; }
    void SetColor(TAlphaColor v) { Point.Color = v; }
    float Offset() const { return Point.Offset; }
    void SetOffset(float v) { Point.Offset = v; }

    TGradientPoint Point;
};

struct THeader {
    std::string Keyword;  // "object" or "inherited"
    std::string Name;
    std::string Class;
    int Line = 0;
};

class TReader {
public:
    TReader(TForm& form, std::string_view text, const std::string& source, TReadMode mode)
        : Form_(form), Lex_(text, source), Mode_(mode) {}

    void ReadRoot() {
        const TToken& first = Lex_.Peek();
        const char* keyword = Mode_ == TReadMode::Layout ? "object" : "inherited";
        if (!first.IsKeyword(keyword))
            Fail(first.Line, std::string("expected '") + keyword + "' at the start of a " +
                                 (Mode_ == TReadMode::Layout ? "layout" : "view") + ", not " +
                                 Describe(first));
        const THeader h = ReadHeader();
        const std::string& formClass = Form_.ClassName();
        if (Mode_ == TReadMode::Layout) {
            if (h.Class != formClass)
                Fail(h.Line, "the layout is for class '" + h.Class + "', the form is a '" +
                                 formClass + "'");
            Guard(h.Line, "Name", [&] { Form_.SetName(h.Name); });
        } else {
            // A view's class is the form's own, or the form's with a device suffix such as
            // `_Windows`.
            const bool ok = h.Class == formClass ||
                            (h.Class.size() > formClass.size() + 1 &&
                             h.Class.starts_with(formClass) && h.Class[formClass.size()] == '_');
            if (!ok)
                Fail(h.Line, "the view is for class '" + h.Class + "', the form is a '" +
                                 formClass + "'");
        }
        ReadBody(Form_, h);
        const TToken& rest = Lex_.Peek();
        if (rest.IsKeyword("end")) Fail(rest.Line, "unbalanced 'end'");
        if (rest.Kind != TTokenKind::EndOfText)
            Fail(rest.Line, "unexpected " + Describe(rest) + " after the end of the root object");
    }

private:
    [[noreturn]] void Fail(int line, const std::string& message) const { Lex_.Fail(line, message); }

    // Runs a setter, turning its rejection of a value into an error on `line`.
    template <class F>
    void Guard(int line, const std::string& what, F&& f) {
        try {
            f();
        } catch (const EPropertyError& e) {
            Fail(line, what + ": " + e.what());
        }
    }

    TToken Expect(char symbol, const std::string& context) {
        TToken t = Lex_.Next();
        if (!t.IsSymbol(symbol))
            Fail(t.Line, std::string("expected '") + symbol + "' " + context + ", not " +
                             Describe(t));
        return t;
    }

    TToken ExpectName(const std::string& context) {
        TToken t = Lex_.Next();
        if (t.Kind != TTokenKind::Identifier || t.Text.find('.') != std::string::npos)
            Fail(t.Line, "expected " + context + ", not " + Describe(t));
        return t;
    }

    // `object Name: TClass` or `inherited Name: TClass`; the keyword has been peeked.
    THeader ReadHeader() {
        THeader h;
        const TToken keyword = Lex_.Next();
        h.Keyword = keyword.Text;
        h.Line = keyword.Line;
        h.Name = ExpectName("a name after '" + h.Keyword + "'").Text;
        Expect(':', "after '" + h.Name + "'");
        h.Class = ExpectName("a class name after '" + h.Name + ":'").Text;
        return h;
    }

    // Settings and children up to the object's `end`.
    void ReadBody(TFmxObject& obj, const THeader& h) {
        for (;;) {
            const TToken& t = Lex_.Peek();
            if (t.Kind == TTokenKind::EndOfText)
                Fail(h.Line, "missing 'end' of '" + h.Name + "' (the text ends on line " +
                                 std::to_string(t.Line) + ")");
            if (t.Kind != TTokenKind::Identifier)
                Fail(t.Line, "expected a setting, an object or 'end', not " + Describe(t));
            if (t.IsKeyword("end")) {
                Lex_.Next();
                return;
            }
            if (t.IsKeyword("object") || t.IsKeyword("inherited"))
                ReadChild(obj);
            else
                ReadSetting(obj);
        }
    }

    void ReadChild(TFmxObject& parent) {
        const THeader h = ReadHeader();
        // Reading, loading and laying out all recurse once per level, so a text nested deep
        // enough would exhaust the stack; no real form comes anywhere near this depth.
        if (Depth_ == kMaxDepth)
            Fail(h.Line, "objects nested more than " + std::to_string(kMaxDepth) + " deep");
        TFmxObject* child = nullptr;
        if (h.Keyword == "object") {
            if (Mode_ == TReadMode::View)
                Fail(h.Line, "a view changes existing objects only: expected 'inherited " +
                                 h.Name + "'");
            if (Form_.FindComponent(h.Name))
                Fail(h.Line, "duplicate component name '" + h.Name + "'");
            auto made = TClassRegistry::Instance().Create(h.Class);
            if (!made) Fail(h.Line, "unknown class '" + h.Class + "'");
            // Owned and appended before its settings, so that event bindings find the form's
            // handlers and alignment sees the object in its parent from the start.
            child = Form_.Own(std::move(made));
            Guard(h.Line, h.Name, [&] {
                child->SetName(h.Name);
                parent.AddObject(child);
            });
        } else {
            if (Mode_ == TReadMode::Layout)
                Fail(h.Line, "'inherited' belongs in a view: a layout makes '" + h.Name +
                                 "' with 'object'");
            child = Form_.FindComponent(h.Name);
            if (!child) Fail(h.Line, "no component named '" + h.Name + "' to change");
            if (child->ClassName() != h.Class)
                Fail(h.Line, "'" + h.Name + "' is a '" + child->ClassName() + "', not a '" +
                                 h.Class + "'");
            if (child->Parent() != &parent)
                Fail(h.Line, "'" + h.Name + "' is not a child of " +
                                 (&parent == &Form_ ? std::string("the form")
                                                    : "'" + parent.Name() + "'"));
        }
        ++Depth_;
        ReadBody(*child, h);
        --Depth_;
    }

    // `Path = value`, where every segment of the path but the last names an object-valued
    // property.
    void ReadSetting(TPersistent& target) {
        const TToken name = Lex_.Next();
        const std::string& path = name.Text;
        Expect('=', "after '" + path + "'");
        auto unknown = [&] {
            Fail(name.Line, "'" + target.TypeInfo().Name() + "' has no property '" + path + "'");
        };

        TPersistent* owner = &target;
        std::size_t segStart = 0;
        for (std::size_t dot; (dot = path.find('.', segStart)) != std::string::npos;
             segStart = dot + 1) {
            const TPropInfo* info = owner->TypeInfo().Find(path.substr(segStart, dot - segStart));
            if (!info) unknown();
            if (info->Kind != TPropKind::Object) {
                // Kept in a named string: a literal joined to the temporary substring inlines
                // into a prepend that GCC 12 at -O3 wrongly reports as an overlapping copy.
                const std::string prefix = path.substr(0, dot);
                Fail(name.Line,
                     "'" + prefix + "' is not an object, so '" + path + "' cannot be set");
            }
            owner = info->GetObject(*owner);
        }
        const std::string last = path.substr(segStart);

        // Collections are not published properties; the one the scene stores is a
        // gradient's list of points.
        auto* gradient = dynamic_cast<TGradient*>(owner);
        const bool isPoints = gradient && last == "Points" && !owner->TypeInfo().Find(last);
        if (Lex_.Peek().IsSymbol('<')) {
            if (!isPoints) Fail(Lex_.Peek().Line, "'" + path + "' is not a collection");
            ReadGradientPoints(*gradient, path);
            return;
        }
        if (isPoints)
            Fail(Lex_.Peek().Line, "'" + path + "' is a collection: expected '<', not " +
                                       Describe(Lex_.Peek()));

        const TPropInfo* info = owner->TypeInfo().Find(last);
        if (!info) unknown();
        const int valueLine = Lex_.Peek().Line;
        if (info->Kind == TPropKind::Object)
            Fail(valueLine, "'" + path + "' is an object: set its properties one by one");
        if (info->IsReadOnly()) Fail(name.Line, "'" + path + "' is read-only");
        // An object is named on its own line, where duplicates are caught; renaming it by a
        // setting would slip past that check and past the field binding.
        if (owner == &target && last == "Name")
            Fail(name.Line, "'Name' is given on the object's line, not as a setting");
        const TValue value = ReadValue(*info, path);
        Guard(valueLine, path, [&] { info->Set(*owner, value); });
    }

    void ReadGradientPoints(TGradient& gradient, const std::string& path) {
        const int openLine = Expect('<', "").Line;
        std::vector<TGradientPoint> points;
        for (;;) {
            const TToken t = Lex_.Next();
            if (t.IsSymbol('>')) break;
            if (t.Kind == TTokenKind::EndOfText)
                Fail(openLine, "missing '>' of the collection '" + path + "'");
            if (!t.IsKeyword("item"))
                Fail(t.Line, "expected 'item' or '>' in '" + path + "', not " + Describe(t));
            TGradientPointItem item;
            for (;;) {
                const TToken& s = Lex_.Peek();
                if (s.IsKeyword("end")) break;
                if (s.Kind == TTokenKind::EndOfText) Fail(t.Line, "missing 'end' of an item");
                if (s.Kind != TTokenKind::Identifier)
                    Fail(s.Line, "expected a setting or 'end' in an item, not " + Describe(s));
                ReadSetting(item);
            }
            Lex_.Next();
            points.push_back(item.Point);
        }
        gradient.SetPoints(std::move(points));
    }

    TValue ReadValue(const TPropInfo& info, const std::string& path) {
        const TToken t = Lex_.Next();
        auto expected = [&](const std::string& what) {
            Fail(t.Line, "expected " + what + " for '" + path + "', not " + Describe(t));
        };
        switch (info.Kind) {
            case TPropKind::Float: {
                if (t.Kind != TTokenKind::Number) expected("a number");
                const std::string_view digits = SkipPlus(t.Text);
                const char* last = digits.data() + digits.size();
                double d = 0;
                const auto [end, ec] = std::from_chars(digits.data(), last, d);
                if (ec != std::errc() || end != last ||
                    !(std::fabs(d) <= std::numeric_limits<float>::max()))
                    Fail(t.Line, "number out of range for '" + path + "': " + t.Text);
                return TValue(std::in_place_type<float>, static_cast<float>(d));
            }
            case TPropKind::Integer: {
                if (t.Kind != TTokenKind::Number) expected("a whole number");
                const std::string_view digits = SkipPlus(t.Text);
                const char* last = digits.data() + digits.size();
                std::int64_t n = 0;
                const auto [end, ec] = std::from_chars(digits.data(), last, n);
                if (end != last) expected("a whole number");
                if (ec != std::errc() || n < std::numeric_limits<std::int32_t>::min() ||
                    n > std::numeric_limits<std::int32_t>::max())
                    Fail(t.Line, "number out of range for '" + path + "': " + t.Text);
                return TValue(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(n));
            }
            case TPropKind::Boolean:
                if (t.IsKeyword("True")) return TValue(std::in_place_type<bool>, true);
                if (t.IsKeyword("False")) return TValue(std::in_place_type<bool>, false);
                expected("True or False");
                break;
            case TPropKind::Text: {
                if (t.Kind != TTokenKind::String) expected("a string");
                std::string text = t.Text;
                while (Lex_.Peek().IsSymbol('+')) {
                    Lex_.Next();
                    const TToken part = Lex_.Next();
                    if (part.Kind != TTokenKind::String)
                        Fail(part.Line, "expected a string after '+', not " + Describe(part));
                    text += part.Text;
                }
                return TValue(std::in_place_type<std::string>, std::move(text));
            }
            case TPropKind::Color: {
                if (t.Kind != TTokenKind::Identifier) expected("a colour");
                const auto c = ParseColor(t.Text);
                if (!c) Fail(t.Line, "bad colour '" + t.Text + "' for '" + path + "'");
                return TValue(std::in_place_type<TAlphaColor>, *c);
            }
            case TPropKind::Enumeration: {
                if (t.Kind != TTokenKind::Identifier) expected("a name");
                return TValue(std::in_place_type<TEnumValue>,
                              TEnumValue{IndexOfName(info, t, path)});
            }
            case TPropKind::Set: {
                if (!t.IsSymbol('[')) expected("'['");
                TSetValue set;
                if (Lex_.Peek().IsSymbol(']')) {
                    Lex_.Next();
                } else {
                    for (;;) {
                        const TToken element = Lex_.Next();
                        if (element.Kind != TTokenKind::Identifier)
                            Fail(element.Line, "expected a name in the set '" + path + "', not " +
                                                   Describe(element));
                        set.Bits |= 1u << IndexOfName(info, element, path);
                        const TToken sep = Lex_.Next();
                        if (sep.IsSymbol(']')) break;
                        if (!sep.IsSymbol(','))
                            Fail(sep.Line, "expected ',' or ']' in the set '" + path + "', not " +
                                               Describe(sep));
                    }
                }
                return TValue(std::in_place_type<TSetValue>, set);
            }
            case TPropKind::Event:
                if (t.Kind != TTokenKind::Identifier || t.Text.find('.') != std::string::npos)
                    expected("a handler name");
                return TValue(std::in_place_type<TEventValue>, TEventValue{t.Text});
            case TPropKind::Object:
                break;  // Refused by the caller before any value is read.
        }
        Fail(t.Line, "'" + path + "' cannot take a value");
    }

    static std::string_view SkipPlus(std::string_view s) {
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        return s;
    }

    int IndexOfName(const TPropInfo& info, const TToken& t, const std::string& path) const {
        for (std::size_t i = 0; i < info.Names.size(); ++i)
            if (info.Names[i] == t.Text) return static_cast<int>(i);
        std::string known;
        for (const auto& n : info.Names) known += (known.empty() ? "" : ", ") + n;
        Fail(t.Line, "unknown value '" + t.Text + "' for '" + path + "' (one of: " + known + ")");
    }

    static constexpr int kMaxDepth = 1000;

    TForm& Form_;
    TLexer Lex_;
    TReadMode Mode_;
    int Depth_ = 0;
};

}  // namespace

void ReadLayout(TForm& root, std::string_view text, const std::string& source, TReadMode mode) {
    TReader(root, text, source, mode).ReadRoot();
}

}  // namespace scene
