/*
 * Turns one script line into a TCommand and a TCommand back into a line. ParseLine cuts off the
 * first word, finds it in the kCommands table and hands the remaining text to that entry's parser
 * through a TArgs, which takes the arguments from left to right. Each parser calls End before it
 * returns its command, so a line with a word too many yields no command at all, and a failed check
 * leaves by an EScriptError. FormatLine goes the other way and relies on the same button and key
 * tables, while CommandHelp prints the command table itself. Nothing is kept between lines, so
 * each one is read on its own.
 */
#include "replay/Command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace replay {

namespace {

// The carriage return counts as a blank, so a line ending in CR LF with only the line feed cut off
// still reads cleanly: "size 3 4\r" gives the last word "4". The line feed is not in the set and
// would become part of a word.
constexpr std::string_view kBlanks = " \t\r\f\v";

// Text of blanks alone gives an empty view. The npos case needs its own branch because substr
// throws when its start lies beyond the end.
std::string_view SkipBlanks(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(kBlanks);
    return begin == std::string_view::npos ? std::string_view{} : text.substr(begin);
}

// The word at the start of `rest`, which starts with no blank; `rest` moves on to the next
// word. Words are taken one at a time, so a line of many costs no more than the line itself.
std::string_view TakeToken(std::string_view& rest) {
    // The last word has no blank after it, so find_first_of returns npos and min turns that into
    // the length of the text. For "10 3" the token is "10" and `rest` becomes "3"; an empty `rest`
    // gives an empty token and stays empty.
    const std::size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
    const std::string_view token = rest.substr(0, end);
    // Skipping the blanks here keeps the rule that `rest` is either empty or starts with a word,
    // which HasMore and the next call depend on.
    rest = SkipBlanks(rest.substr(end));
    return token;
}

struct TName {
    std::string_view Name;
    scene::TMouseButton Button;
};
// Searched by name when a line is read and by value when one is written, so a button added here
// works in both directions. The list of names in the message of TArgs::Button is separate text and
// has to be extended along with it.
constexpr TName kButtons[] = {{"left", scene::TMouseButton::mbLeft},
                              {"right", scene::TMouseButton::mbRight},
                              {"middle", scene::TMouseButton::mbMiddle},
                              {"x1", scene::TMouseButton::mbX1},
                              {"x2", scene::TMouseButton::mbX2}};

struct TKeyName {
    std::string_view Name;
    scene::TKey Key;
};
// Like kButtons, searched both ways; the message of TArgs::Key repeats these names by hand.
constexpr TKeyName kKeys[] = {{"enter", scene::TKey::Enter},   {"space", scene::TKey::Space},
                              {"escape", scene::TKey::Escape}, {"left", scene::TKey::Left},
                              {"up", scene::TKey::Up},         {"right", scene::TKey::Right},
                              {"down", scene::TKey::Down},     {"other", scene::TKey::Other}};

// The arguments of one command, taken from left to right; every check names the command and
// the argument so that the message alone says what is wrong.
class TArgs {
public:
    // `rest` is what follows the command's name, without leading blanks.
    TArgs(std::string_view command, std::string_view rest) : Command_(command), Rest_(rest) {}

    // Enough as a test because Rest_ never holds blanks alone: the constructor is given text
    // without leading blanks and TakeToken skips those after each word.
    bool HasMore() const { return !Rest_.empty(); }
    std::string_view Peek() const {
        // TakeToken advances the view it is given, so it works on a copy here and Rest_ stays
        // where it is. With no words left the result is an empty view.
        std::string_view rest = Rest_;
        return TakeToken(rest);
    }

    // A whole number of milliseconds: the counter it moves is 32 bits wide.
    std::uint32_t Milliseconds() {
        return Whole32("MS", "does not fit the 32-bit millisecond counter");
    }
    // The limit is part of the parse: "step 10 1000001" fails here, before any step could run. A
    // count of 0 is accepted.
    std::uint32_t Repeats() { return Whole32("COUNT", "is too large", kMaxStepCount); }
    std::uint32_t Version() { return Whole32("VERSION", "is too large"); }

    // A client size: a whole number from 0 to 2^31 - 1.
    std::int32_t Size(std::string_view what) {
        const std::string_view t = Take(what);
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // A number too large even for 64 bits is still made of digits, so it passes this check and
        // gets the more exact message below. In that case from_chars leaves v at 0, which is why
        // the later checks test ec as well as v.
        if (end != t.data() + t.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range))
            Fail("malformed number " + Shown(t) + " for " + std::string(what) +
                 " (a whole number from 0)");
        // Take never returns an empty word, so front() is valid. The sign is looked at in the text
        // because v says nothing after an overflow: "-5" and a minus with thirty digits both count
        // as negative, while "-0" passes as 0.
        if (t.front() == '-' && (ec == std::errc::result_out_of_range || v < 0))
            Fail("negative size " + Shown(t) + " for " + std::string(what));
        if (ec == std::errc::result_out_of_range || v > std::numeric_limits<std::int32_t>::max())
            Fail(std::string(what) + " " + Shown(t) + " is too large (at most 2147483647)");
        return static_cast<std::int32_t>(v);
    }

    // A count of the check line: a whole number from 0 within `max`.
    std::uint64_t Count(std::string_view what, std::uint64_t max) {
        const std::string_view t = Take(what);
        std::uint64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // Unlike Size, this gives one message for bad digits, overflow and a value above `max`. A
        // minus sign also ends up here, since from_chars takes none for an unsigned type.
        if (end != t.data() + t.size() || ec != std::errc() || v > max)
            Fail("malformed number " + Shown(t) + " for " + std::string(what) +
                 " (a whole number from 0 to " + std::to_string(max) + ")");
        return v;
    }

    // A client coordinate: a decimal number that is a finite 32-bit float, and not one that
    // is 0 only for being too small for a float.
    float Coordinate(std::string_view what) {
        constexpr std::string_view kRange = "0, or a magnitude from about 1.4e-45 to 3.4e38";
        const std::string_view t = Take(what);
        const double v = Decimal(t, what, kRange);
        // Must come before the cast, because converting a double beyond the range of float is
        // undefined behaviour.
        if (std::fabs(v) > std::numeric_limits<float>::max()) OutOfRange(what, t, kRange);
        const auto f = static_cast<float>(v);
        // "1e-50" is a proper double but becomes 0 as a float, so it is refused, whereas "0" and
        // "0.0" pass because v itself is 0.
        if (f == 0 && v != 0) OutOfRange(what, t, kRange);
        return f;
    }

    // A file name: any single token.
    std::string_view File() { return Take("FILE"); }

    // A drawing scale: a finite decimal number above 0 and at most 16.
    double Scale() {
        constexpr std::string_view kRange = "above 0, at most 16";
        const std::string_view t = Take("SCALE");
        const double v = Decimal(t, "SCALE", kRange);
        if (!(v > 0) || v > 16) OutOfRange("SCALE", t, kRange);
        return v;
    }

    // Without a further word the button is the left one. This is what lets InputText leave out the
    // name of the left button.
    scene::TMouseButton Button() {
        if (!HasMore()) return scene::TMouseButton::mbLeft;
        const std::string_view t = Take("BUTTON");
        for (const TName& b : kButtons)
            if (b.Name == t) return b.Button;
        Fail("unknown button " + Shown(t) + " (left, right, middle, x1 or x2)");
    }

    scene::TKey Key() {
        const std::string_view t = Take("KEY");
        for (const TKeyName& k : kKeys)
            if (k.Name == t) return k.Key;
        Fail("unknown key " + Shown(t) + " (enter, space, escape, left, up, right, down or other)");
    }

    // Sixteen hexadecimal digits.
    std::uint64_t Hash() {
        const std::string_view t = Take("HASH");
        std::uint64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
        // The length is checked apart from the digits, since from_chars would accept fewer of
        // them. A "0x" prefix fails too: reading stops at the x, short of the end. HashText pads
        // with zeros so that what it writes meets this check.
        if (t.size() != 16 || end != t.data() + t.size() || ec != std::errc())
            Fail("malformed fingerprint " + Shown(t) + " for HASH (16 hexadecimal digits)");
        return v;
    }

    // Takes the next word when it is `word`.
    bool TakeIf(std::string_view word) {
        // A word that does not match is left in place for the next reader, or for End to report.
        if (Peek() != word) return false;
        TakeToken(Rest_);
        return true;
    }

    // The word `word`, as a fixed part of the command's form `form`.
    void Word(std::string_view word, std::string_view form) {
        // The word is taken even when it is wrong, so that the message can show it. An empty one
        // means the line ended early and is reported as missing: "expect score 3" fails with
        // "missing 'best'" and the whole form.
        const std::string_view t = HasMore() ? TakeToken(Rest_) : std::string_view{};
        if (t != word)
            Fail((t.empty() ? "missing '" + std::string(word) + "'"
                            : Shown(t) + " where '" + std::string(word) + "' belongs") +
                 " (" + std::string(form) + ")");
    }

    // Has to follow the last argument a parser reads, because anything still in Rest_ is then an
    // error. Without this call, extra words would be dropped silently.
    void End() {
        if (HasMore()) Fail("unexpected " + Shown(TakeToken(Rest_)) + " after the arguments");
    }

    // Being noreturn lets Button and Key end with a call to it and no return after it. The
    // exception keeps its default of no mismatch, as what went wrong is the line and not the
    // game's state.
    [[noreturn]] void Fail(const std::string& message) const {
        throw EScriptError(std::string(Command_) + ": " + message);
    }

private:
    // Fails when no word is left, so callers may count on at least one character.
    std::string_view Take(std::string_view what) {
        if (!HasMore()) Fail("missing " + std::string(what));
        return TakeToken(Rest_);
    }
    // A finite decimal number; one too large or too small for a double is well formed, and
    // out of `range`.
    double Decimal(std::string_view t, std::string_view what, std::string_view range) const {
        double v = 0;
        const auto [end, ec] =
            std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
        // from_chars also reads "inf" and "nan", which isfinite turns away. For "1e400" it reports
        // result_out_of_range and leaves v at 0, so that word gets past this check and reaches
        // OutOfRange below.
        if (end != t.data() + t.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range) || !std::isfinite(v))
            Fail("malformed number " + Shown(t) + " for " + std::string(what) +
                 " (a finite decimal number)");
        if (ec == std::errc::result_out_of_range) OutOfRange(what, t, range);
        return v;
    }
    [[noreturn]] void OutOfRange(std::string_view what, std::string_view t,
                                 std::string_view range) const {
        Fail(std::string(what) + " " + Shown(t) + " is out of range (" + std::string(range) + ")");
    }
    // Decimal digits only, at most `max`.
    std::uint32_t Whole32(std::string_view what, std::string_view tooLarge,
                          std::uint32_t max = std::numeric_limits<std::uint32_t>::max()) {
        const std::string_view t = Take(what);
        // Read into 64 bits so that a value just past 32 bits is still seen as a number:
        // "4294967296" is reported as too large instead of malformed. One that overflows 64 bits
        // as well gets the same message through ec.
        std::uint64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (end != t.data() + t.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range))
            Fail("malformed number " + Shown(t) + " for " + std::string(what) +
                 " (a whole number from 0 to " + std::to_string(max) + ")");
        if (ec == std::errc::result_out_of_range || v > max)
            Fail(std::string(what) + " " + Shown(t) + " " + std::string(tooLarge) + " (at most " +
                 std::to_string(max) + ")");
        return static_cast<std::uint32_t>(v);
    }

    // Both members are views into the line given to ParseLine, so a TArgs must not outlive that
    // text. Commands that keep a file name copy it into a string of their own.
    std::string_view Command_;
    std::string_view Rest_;
};

TCommand ParseRecording(TArgs& a) {
    const std::uint32_t version = a.Version();
    // Comes before the range check, so a header with extra words is reported for those, whatever
    // its version.
    a.End();
    // With kRecordingVersion at 2, versions 1 and 2 pass. 0 and 3 are both refused, and only 3
    // gets the added words about a newer program.
    if (version == 0 || version > kRecordingVersion)
        a.Fail("version " + std::to_string(version) + " is not one this program reads (1 to " +
               std::to_string(kRecordingVersion) +
               (version > kRecordingVersion ? "; the recording is from a newer Plumwick)" : ")"));
    return TRecordingLine{version};
}

TCommand ParseSize(TArgs& a) {
    const std::int32_t w = a.Size("W");
    const std::int32_t h = a.Size("H");
    a.End();
    return TSizeLine{w, h};
}

TCommand ParseStep(TArgs& a) {
    const std::uint32_t ms = a.Milliseconds();
    // A missing count means one step, which matches FormatLine leaving out a count of 1.
    const std::uint32_t count = a.HasMore() ? a.Repeats() : 1;
    a.End();
    return TStepLine{ms, count};
}

TCommand ParseAdvance(TArgs& a) {
    const std::uint32_t ms = a.Milliseconds();
    a.End();
    return TAdvanceLine{ms};
}

// Reads both press and release; `down` tells which, and only a press may end in "double". The
// button has to be known before the shift state is put together from it.
TCommand ParseButton(TArgs& a, bool down) {
    scene::TInput input;
    input.Kind = down ? scene::TInput::TKind::Press : scene::TInput::TKind::Release;
    input.Point.X = a.Coordinate("X");
    input.Point.Y = a.Coordinate("Y");
    // A press may go straight from its point to "double", so that word must not be taken for a
    // button name. "press 5 6 double" skips Button and keeps the button TInput starts with; "press
    // 5 6 right double" reads the button first and leaves "double" for TakeIf. In a release the
    // word does reach Button and fails as unknown.
    if (!(down && a.Peek() == "double")) input.Button = a.Button();
    if (down)
        input.Shift =
            scene::ButtonShift(input.Button) | (a.TakeIf("double") ? scene::TShift::ssDouble : 0);
    a.End();
    return input;
}

TCommand ParseClick(TArgs& a) {
    const float x = a.Coordinate("X");
    const float y = a.Coordinate("Y");
    a.End();
    return TClickLine{x, y};
}

TCommand ParseKey(TArgs& a) {
    scene::TInput input;
    input.Kind = scene::TInput::TKind::Key;
    input.Key = a.Key();
    a.End();
    return input;
}

TCommand ParseShot(TArgs& a) {
    TShotLine line{std::string(a.File())};
    // When no scale is given, the 1 from TShotLine stands.
    if (a.HasMore()) line.Scale = a.Scale();
    a.End();
    return line;
}

// Used by the help table and by the messages of ParseExpect, so the two show the same form.
constexpr std::string_view kExpectArguments = "score N best M steps K [trail HASH]";

TCommand ParseExpect(TArgs& a) {
    // Count refuses anything above this, so the casts to 32-bit signed scores below cannot lose
    // anything. Steps have the full 64 bits.
    constexpr auto kMaxScore = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const std::string form = "expect " + std::string(kExpectArguments);
    TExpectLine line;
    a.Word("score", form);
    line.Score = static_cast<std::int32_t>(a.Count("N", kMaxScore));
    a.Word("best", form);
    line.Best = static_cast<std::int32_t>(a.Count("M", kMaxScore));
    a.Word("steps", form);
    line.Steps = a.Count("K", std::numeric_limits<std::uint64_t>::max());
    // Without this part Trail stays empty, which is different from a trail of 0. Once any further
    // word is there, it must be "trail" followed by a hash.
    if (a.HasMore()) {
        a.Word("trail", form);
        line.Trail = a.Hash();
    }
    a.End();
    return line;
}

// A command of the language: its name, its arguments as the help shows them, what it does in
// the help's words (a line feed starts a new line of the help), and the reading of its
// arguments.
struct TCommandForm {
    std::string_view Name;
    std::string_view Arguments;
    std::string_view Help;
    // A plain function pointer, so the table can be constexpr; the lambdas in it convert to one
    // because they capture nothing.
    TCommand (*Parse)(TArgs& args);
};

// The order here is the order of the help. Names must be unique, since FindCommand returns the
// first match. Commands without arguments still have a parser, whose call to End rejects words
// such as the "now" in "pause now".
constexpr TCommandForm kCommands[] = {
    {"size", "W H", "make the client area W x H, as a window resize", ParseSize},
    {"step", "MS [COUNT]",
     "COUNT times (at most 1000000): time moves on MS, the\nclock's timer expires", ParseStep},
    {"advance", "MS", "time moves on MS, no expiry", ParseAdvance},
    {"press", "X Y [BUTTON] [double]",
     "press BUTTON: left (default), right, middle, x1, x2;\n"
     "double: the second press of a double click",
     [](TArgs& a) { return ParseButton(a, true); }},
    {"release", "X Y [BUTTON]", "release BUTTON", [](TArgs& a) { return ParseButton(a, false); }},
    {"click", "X Y", "press and release the left button", ParseClick},
    {"key", "KEY", "press KEY: enter, space, escape, left, up, right,\ndown or other", ParseKey},
    {"pause", "", "pause the game, or resume it: no step, time or\ninput until the next pause line",
     [](TArgs& a) -> TCommand {
         a.End();
         return TPauseLine{};
     }},
    {"dump", "", "write the scene as one line of JSON",
     [](TArgs& a) -> TCommand {
         a.End();
         return TDumpLine{};
     }},
    {"shot", "FILE [SCALE]", "write the window as a PNG image", ParseShot},
    {"ghost", "FILE", "race a ghost of the best game of the recording\nFILE from the next game on",
     [](TArgs& a) -> TCommand {
         TGhostLine line{std::string(a.File())};
         a.End();
         return line;
     }},
    {"close", "", "close the window; the script ends there",
     [](TArgs& a) -> TCommand {
         a.End();
         return TCloseLine{};
     }},
    {"expect", kExpectArguments,
     "check the game's score, best score and the clock\n"
     "steps run so far; in a recording, also the trail:\n"
     "a fingerprint of the scene after every step",
     ParseExpect},
    {"recording", "VERSION",
     "the first line of a recording of the windowed game,\nwhich must end with an expect line",
     ParseRecording},
};

// Compares the whole name with case, so "Size" is not found. The pointer leads into the constant
// table and stays valid; it is null for an unknown name.
const TCommandForm* FindCommand(std::string_view name) {
    for (const TCommandForm& command : kCommands)
        if (command.Name == name) return &command;
    return nullptr;
}

std::string FloatText(float v) {
    char text[32];
    // Nine significant digits are enough to tell any two floats apart, which the six of a plain %g
    // are not: the float nearest to 0.1 is written as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

std::string HashText(std::uint64_t hash) {
    // Sixteen digits and the closing zero byte.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Writes an input in the form ParseButton and ParseKey read. A move gives an empty string, and a
// key that is not in kKeys is written as "other".
std::string InputText(const scene::TInput& input) {
    using TKind = scene::TInput::TKind;
    if (input.Kind == TKind::Move) return {};
    if (input.Kind == TKind::Key) {
        for (const TKeyName& k : kKeys)
            if (k.Key == input.Key) return "key " + std::string(k.Name);
        return "key other";
    }
    const bool down = input.Kind == TKind::Press;
    std::string text = std::string(down ? "press " : "release ") + FloatText(input.Point.X) + " " +
                       FloatText(input.Point.Y);
    // The left button adds no name because a line without one is read as left. A right press at 5,
    // 6 becomes "press 5 6 right".
    for (const TName& b : kButtons)
        if (b.Button == input.Button && b.Button != scene::TMouseButton::mbLeft)
            text.append(" ").append(b.Name);
    // The double click mark is the only part of the shift state written out. The held button
    // follows from the button's name when the line is read, and a release has no place for
    // "double".
    if (down && (input.Shift & scene::TShift::ssDouble)) text.append(" double");
    return text;
}

// Joins several lambdas into one object whose call operator has an overload for each, so that
// std::visit picks the one for the command's type. The using line is needed because calls
// inherited from different bases would otherwise be ambiguous.
template <class... F>
struct TOverloaded : F... {
    using F::operator()...;
};
template <class... F>
TOverloaded(F...) -> TOverloaded<F...>;

}  // namespace

std::string CommandHelp() {
    // The help's lines: the command's form, and what it does from this column on.
    constexpr std::size_t kColumn = 24;
    std::string text;
    for (const TCommandForm& command : kCommands) {
        std::string form = "  " + std::string(command.Name);
        if (!command.Arguments.empty()) form.append(" ").append(command.Arguments);
        text += form;
        // The form needs at least two blanks after it, or the help text starts on a line of its
        // own. "  release X Y [BUTTON]" is 22 characters and just fits; the press form has 29 and
        // does not.
        if (form.size() + 2 > kColumn)
            text.append("\n").append(kColumn, ' ');
        else
            text.append(kColumn - form.size(), ' ');
        // Each line feed in the help text is followed by 24 blanks, so that continued lines start
        // in the same column as the first.
        for (const char c : command.Help) {
            text += c;
            if (c == '\n') text.append(kColumn, ' ');
        }
        text += '\n';
    }
    return text;
}

std::string Shown(std::string_view token, std::size_t limit) {
    std::string out = "'";
    // The limit counts bytes of the token, not of the result, where an escaped byte takes four
    // characters.
    for (const char c : token.substr(0, limit)) {
        // Where char is signed, bytes from 0x80 on are negative; without the cast they would count
        // as below 0x20 and the shift would give a negative index into kHex.
        const auto u = static_cast<unsigned char>(c);
        // Covers control characters, DEL and all bytes outside ASCII, so a letter of several UTF-8
        // bytes appears as several escapes. Byte 0x09 becomes \x09.
        if (u < 0x20 || u >= 0x7F) {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out + (token.size() > limit ? "'..." : "'");
}

TCommand ParseLine(std::string_view line) {
    std::string_view rest = SkipBlanks(line);
    // A '#' starts a comment only as the first character after the blanks. Later in a line it is
    // an ordinary word, so "size 3 4 # wide" fails in End.
    if (rest.empty() || rest.front() == '#') return TNothing{};
    const std::string_view name = TakeToken(rest);
    const TCommandForm* command = FindCommand(name);
    if (!command) throw EScriptError("unknown command " + Shown(name));
    // For "step 10 3" the name is "step" and `rest` is already "10 3" without leading blanks, as
    // TArgs expects; the result is a TStepLine of 10 ms and 3 steps.
    TArgs args(name, rest);
    return command->Parse(args);
}

std::string FormatLine(const TCommand& command) {
    // std::visit needs a handler for each type in TCommand, so a new command type does not compile
    // until it has one here. The handlers must also agree on the return type, which is why the
    // fixed words are wrapped in std::string.
    return std::visit(
        TOverloaded{
            [](const TRecordingLine& c) { return "recording " + std::to_string(c.Version); },
            [](const TSizeLine& c) {
                return "size " + std::to_string(c.Width) + " " + std::to_string(c.Height);
            },
            [](const TStepLine& c) {
                // Appended rather than joined with `+`: GCC's -O3 -Wrestrict misreads a short
                // literal joined to a temporary string.
                std::string text = "step " + std::to_string(c.Ms);
                if (c.Count != 1) text.append(" ").append(std::to_string(c.Count));
                return text;
            },
            [](const TAdvanceLine& c) { return "advance " + std::to_string(c.Ms); },
            [](const scene::TInput& c) { return InputText(c); },
            [](const TClickLine& c) { return "click " + FloatText(c.X) + " " + FloatText(c.Y); },
            [](const TExpectLine& c) {
                std::string text = "expect score " + std::to_string(c.Score) + " best " +
                                   std::to_string(c.Best) + " steps " + std::to_string(c.Steps);
                if (c.Trail) text += " trail " + HashText(*c.Trail);
                return text;
            },
            [](const TPauseLine&) { return std::string("pause"); },
            [](const TDumpLine&) { return std::string("dump"); },
            [](const TShotLine& c) { return "shot " + c.File; },
            [](const TGhostLine& c) { return "ghost " + c.File; },
            [](const TCloseLine&) { return std::string("close"); },
            [](const TNothing&) { return std::string(); },
        },
        command);
}

}  // namespace replay
