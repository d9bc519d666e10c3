#include "scene/LayoutReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "scene/ClassRegistry.h"
#include "scene/Form.h"
#include "scene/LayoutLexer.h"
#include "scene/Shapes.h"

namespace scene {

// The base is initialised before the fields, so what() is composed, in the shape `source:12:
// message`, while both strings are still whole; only then are they moved.
ELayoutError::ELayoutError(std::string source, int line, std::string message)
    : std::runtime_error(source + ":" + std::to_string(line) + ": " + message),
      Source_(std::move(source)),
      Line_(line),
      Message_(std::move(message)) {}

namespace {

// One item of a gradient's point collection while it is being read: published like any
// other object, so that its settings go through the same value reading and checks.
class TGradientPointItem : public TPersistent {
public:
    // Built on the first call and shared by all items. The names listed here are the ones an item
    // in the text can set.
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

    // ReadGradientPoints copies this out once the item's 'end' is reached; the item itself is then
    // dropped.
    TGradientPoint Point;
};

// One property value as it is read: the lexer, the value's first token (already taken), the
// property and the path it was named by, for messages.
struct TValueSource {
    TLexer& Lex;
    // A copy, not a reference into the lexer, because readers of sets and joined strings advance
    // the lexer and may still need this token for a message.
    TToken First;
    const TPropInfo& Info;
    // Refers to the name token held by ReadSetting, so a source must not outlive the reading of
    // that one setting.
    const std::string& Path;

    [[noreturn]] void Fail(int line, const std::string& message) const { Lex.Fail(line, message); }
    [[noreturn]] void Expected(const std::string& what) const {
        Fail(First.Line, "expected " + what + " for '" + Path + "', not " + Describe(First));
    }
    [[noreturn]] void OutOfRange() const {
        Fail(First.Line, "number out of range for '" + Path + "': " + First.Text);
    }
    // The ordinal of the property's value named by `t`.
    int IndexOfName(const TToken& t) const {
        // The position in Names is the ordinal: with names A, B, C, the text `C` gives 2. The
        // comparison is exact, including case.
        for (std::size_t i = 0; i < Info.Names.size(); ++i)
            if (Info.Names[i] == t.Text) return static_cast<int>(i);
        // Reached only when nothing matched. Fail throws, so there is no value to return after it.
        std::string known;
        for (const auto& n : Info.Names) known += (known.empty() ? "" : ", ") + n;
        Fail(t.Line, "unknown value '" + t.Text + "' for '" + Path + "' (one of: " + known + ")");
    }
};

// A number's digits as from_chars takes them: without a leading '+'.
std::string_view Digits(const TToken& t) {
    // A view into the token's own text, so the token has to outlive the result.
    std::string_view s = t.Text;
    // from_chars accepts a leading '-' but not a '+': `+5` becomes `5`, while `-5` passes
    // unchanged.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return s;
}

// Parses as double and then narrows, so the float limit can be tested before the cast. 1e39 fits a
// double but exceeds the largest float, about 3.4e38, and is refused. The negated comparison also
// turns away NaN, for which `<=` is false.
TValue ReadFloat(const TValueSource& s) {
    if (s.First.Kind != TTokenKind::Number) s.Expected("a number");
    const std::string_view digits = Digits(s.First);
    const char* last = digits.data() + digits.size();
    double d = 0;
    const auto [end, ec] = std::from_chars(digits.data(), last, d);
    if (ec != std::errc() || end != last || !(std::fabs(d) <= std::numeric_limits<float>::max()))
        s.OutOfRange();
    return TValue(std::in_place_type<float>, static_cast<float>(d));
}

TValue ReadInteger(const TValueSource& s) {
    if (s.First.Kind != TTokenKind::Number) s.Expected("a whole number");
    const std::string_view digits = Digits(s.First);
    const char* last = digits.data() + digits.size();
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), last, n);
    // Tested before the range so that each fault gets its own message: on `1.5` parsing stops at
    // the '.', which means not a whole number. Digits too many for 64 bits are still consumed to
    // the end and fall through to the range check.
    if (end != last) s.Expected("a whole number");
    // Parsing in 64 bits lets the 32-bit limits be compared directly: 3000000000 parses without
    // error, but is above 2147483647 and is out of range.
    if (ec != std::errc() || n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max())
        s.OutOfRange();
    return TValue(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(n));
}

// Only these exact spellings count: `true` is refused, and so is a quoted 'True', which is a
// String token and not a keyword.
TValue ReadBoolean(const TValueSource& s) {
    if (s.First.IsKeyword("True")) return TValue(std::in_place_type<bool>, true);
    if (s.First.IsKeyword("False")) return TValue(std::in_place_type<bool>, false);
    s.Expected("True or False");
}

// Strings joined with '+'.
TValue ReadText(const TValueSource& s) {
    if (s.First.Kind != TTokenKind::String) s.Expected("a string");
    std::string text = s.First.Text;
    // Only peeks for the '+', so that the token after the last string stays in the lexer for the
    // caller. `'ab' + 'cd'` gives abcd, and the parts may stand on different lines.
    while (s.Lex.Peek().IsSymbol('+')) {
        s.Lex.Next();
        const TToken part = s.Lex.Next();
        if (part.Kind != TTokenKind::String)
            s.Fail(part.Line, "expected a string after '+', not " + Describe(part));
        text += part.Text;
    }
    return TValue(std::in_place_type<std::string>, std::move(text));
}

// Named colours such as claBrown and hexadecimal ones such as xFF428EA6 must both arrive as
// Identifier tokens; ParseColor tells them apart.
TValue ReadColor(const TValueSource& s) {
    if (s.First.Kind != TTokenKind::Identifier) s.Expected("a colour");
    const auto c = ParseColor(s.First.Text);
    if (!c) s.Fail(s.First.Line, "bad colour '" + s.First.Text + "' for '" + s.Path + "'");
    return TValue(std::in_place_type<TAlphaColor>, *c);
}

TValue ReadEnumeration(const TValueSource& s) {
    if (s.First.Kind != TTokenKind::Identifier) s.Expected("a name");
    return TValue(std::in_place_type<TEnumValue>, TEnumValue{s.IndexOfName(s.First)});
}

// `[]` or `[Name, Name, ...]`.
TValue ReadSet(const TValueSource& s) {
    if (!s.First.IsSymbol('[')) s.Expected("'['");
    TSetValue set;
    // The empty set is settled before the loop, so inside the loop ']' is accepted only after a
    // name: `[A,]` fails where the next name is due.
    if (s.Lex.Peek().IsSymbol(']')) {
        s.Lex.Next();
        return TValue(std::in_place_type<TSetValue>, set);
    }
    for (;;) {
        const TToken element = s.Lex.Next();
        if (element.Kind != TTokenKind::Identifier)
            s.Fail(element.Line,
                   "expected a name in the set '" + s.Path + "', not " + Describe(element));
        // The name's ordinal is its bit: with names A, B, C, the text `[A, C]` gives 1 | 4 = 5.
        // Repeating a name sets the same bit again without an error. The shift needs ordinals
        // below the width of unsigned.
        set.Bits |= 1u << s.IndexOfName(element);
        const TToken sep = s.Lex.Next();
        if (sep.IsSymbol(']')) break;
        if (!sep.IsSymbol(','))
            s.Fail(sep.Line,
                   "expected ',' or ']' in the set '" + s.Path + "', not " + Describe(sep));
    }
    return TValue(std::in_place_type<TSetValue>, set);
}

// A dotted path is a single Identifier token, hence the search for '.'. Only the name is read
// here; the handler is looked up when the property is set, and ReadSetting reports a failed lookup
// with the value's line.
TValue ReadEvent(const TValueSource& s) {
    if (s.First.Kind != TTokenKind::Identifier || s.First.Text.find('.') != std::string::npos)
        s.Expected("a handler name");
    return TValue(std::in_place_type<TEventValue>, TEventValue{s.First.Text});
}

// An object-valued property is refused before its value is read (ReadSetting); the table
// answers for it all the same.
TValue ReadNoValue(const TValueSource& s) {
    s.Fail(s.First.Line, "'" + s.Path + "' cannot take a value");
}

// The value readers by property kind.
using TValueReader = TValue (*)(const TValueSource&);
// Filled at compile time and indexed by kind. Object sizes the array, so it must keep the highest
// number in TPropKind.
constexpr auto ValueReaders = [] {
    std::array<TValueReader, static_cast<std::size_t>(TPropKind::Object) + 1> r{};
    auto of = [&r](TPropKind kind) -> TValueReader& { return r[static_cast<std::size_t>(kind)]; };
    of(TPropKind::Float) = ReadFloat;
    of(TPropKind::Color) = ReadColor;
    of(TPropKind::Integer) = ReadInteger;
    of(TPropKind::Boolean) = ReadBoolean;
    of(TPropKind::Text) = ReadText;
    of(TPropKind::Enumeration) = ReadEnumeration;
    of(TPropKind::Set) = ReadSet;
    of(TPropKind::Event) = ReadEvent;
    of(TPropKind::Object) = ReadNoValue;
    return r;
}();
// A kind added without a reader leaves a null entry, which ReadValue would call; this stops the
// build instead.
static_assert(std::ranges::none_of(ValueReaders, [](TValueReader f) { return f == nullptr; }),
              "every kind of property has a reader");

struct THeader {
    std::string Keyword;  // "object" or "inherited"
    std::string Name;
    std::string Class;
    // The line of the keyword, where a refused class or name and a missing 'end' are reported.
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
                Fail(h.Line,
                     "the view is for class '" + h.Class + "', the form is a '" + formClass + "'");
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
        // Only EPropertyError is given a line here; other exceptions pass through unchanged.
        try {
            f();
        } catch (const EPropertyError& e) {
            Fail(line, what + ": " + e.what());
        }
    }

    TToken Expect(char symbol, const std::string& context) {
        TToken t = Lex_.Next();
        if (!t.IsSymbol(symbol))
            Fail(t.Line,
                 std::string("expected '") + symbol + "' " + context + ", not " + Describe(t));
        return t;
    }

    // The lexer delivers `A.B` as one Identifier, so the dot has to be ruled out here for object
    // and class names.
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
    void ReadBody(TObject& obj, const THeader& h) {
        for (;;) {
            // This refers to the lexer's lookahead, which Next() clears, so it must not be used
            // once ReadChild, ReadSetting or Next() has run.
            const TToken& t = Lex_.Peek();
            // Each 'end' closes the innermost open object, so the one named here is whichever is
            // left open after pairing; that can be an outer object when the forgotten 'end'
            // belongs to an inner one.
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

    void ReadChild(TObject& parent) {
        const THeader h = ReadHeader();
        // Reading, loading and laying out all recurse once per level, so a text nested deep
        // enough would exhaust the stack; no real form comes anywhere near this depth.
        if (Depth_ == kMaxDepth)
            Fail(h.Line, "objects nested more than " + std::to_string(kMaxDepth) + " deep");
        TObject* child = nullptr;
        if (h.Keyword == "object") {
            if (Mode_ == TReadMode::View)
                Fail(h.Line,
                     "a view changes existing objects only: expected 'inherited " + h.Name + "'");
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
                Fail(h.Line,
                     "'" + h.Name + "' is a '" + child->ClassName() + "', not a '" + h.Class + "'");
            if (child->Parent() != &parent)
                Fail(h.Line,
                     "'" + h.Name + "' is not a child of " +
                         (&parent == &Form_ ? std::string("the form") : "'" + parent.Name() + "'"));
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
            Fail(Lex_.Peek().Line,
                 "'" + path + "' is a collection: expected '<', not " + Describe(Lex_.Peek()));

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
        // ReadSetting has only peeked the '<', so this cannot fail; it takes the token and keeps
        // its line for the message about a missing '>'.
        const int openLine = Expect('<', "").Line;
        // Gathered here and handed over in one call after the '>', so a fault inside the
        // collection leaves the gradient's points untouched. `< >` hands over an empty list.
        std::vector<TGradientPoint> points;
        for (;;) {
            const TToken t = Lex_.Next();
            if (t.IsSymbol('>')) break;
            if (t.Kind == TTokenKind::EndOfText)
                Fail(openLine, "missing '>' of the collection '" + path + "'");
            if (!t.IsKeyword("item"))
                Fail(t.Line, "expected 'item' or '>' in '" + path + "', not " + Describe(t));
            // Fresh for each round, so that a setting left out of one item does not inherit the
            // value of the item before.
            TGradientPointItem item;
            for (;;) {
                const TToken& s = Lex_.Peek();
                if (s.IsKeyword("end")) break;
                if (s.Kind == TTokenKind::EndOfText) Fail(t.Line, "missing 'end' of an item");
                if (s.Kind != TTokenKind::Identifier)
                    Fail(s.Line, "expected a setting or 'end' in an item, not " + Describe(s));
                // The item is an ordinary target here, so unknown names and bad values fail as
                // they do for objects.
                ReadSetting(item);
            }
            Lex_.Next();
            points.push_back(item.Point);
        }
        gradient.SetPoints(std::move(points));
    }

    TValue ReadValue(const TPropInfo& info, const std::string& path) {
        // Takes the value's first token; the reader chosen by kind takes the rest, if there is
        // any.
        const TValueSource source{Lex_, Lex_.Next(), info, path};
        return ValueReaders[static_cast<std::size_t>(info.Kind)](source);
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
