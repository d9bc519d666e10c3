/*
 * Reads a script from a stream and gives out its parsed commands, stopping at the first broken
 * rule. TScriptReader::Next takes a line from ReadLine, parses it with ParseLine and, once the
 * first command has marked the script as a recording, passes it through Check before returning it.
 * The line, byte and step counts and the pause flag carry over between calls, so a line is judged
 * by what came before it. CheckRecording drives the same reader to its end.
 */
#include "replay/Reader.h"

#include <istream>
#include <string_view>

namespace replay {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The name of a command that a recording never holds, or nullptr.
const char* NotRecorded(const TCommand& command) {
    if (std::holds_alternative<TDumpLine>(command)) return "dump";
    if (std::holds_alternative<TShotLine>(command)) return "shot";
    if (std::holds_alternative<TGhostLine>(command)) return "ghost";
    if (std::holds_alternative<TCloseLine>(command)) return "close";
    if (std::holds_alternative<TClickLine>(command)) return "click";
    return nullptr;
}

}  // namespace

TLineRead ReadLine(std::istream& in, std::string& text) {
    text.clear();
    // The true argument keeps leading white space in the line. The sentry fails on a stream
    // already at its end or broken, so a call after the last line returns End.
    const std::istream::sentry ok(in, true);
    if (!ok) return TLineRead::End;
    try {
        std::streambuf& buffer = *in.rdbuf();
        for (;;) {
            const int c = buffer.sbumpc();
            if (c == std::char_traits<char>::eof()) {
                // With text already gathered, this call still hands out the partial line; the end
                // bit makes the next call return End.
                in.setstate(std::ios::eofbit);
                return text.empty() ? TLineRead::End : TLineRead::Unterminated;
            }
            if (c == '\n') return TLineRead::Line;
            // Tested after the line feed, so a line of exactly 65536 bytes still passes. The byte
            // that goes over the cap is already taken from the buffer and is dropped.
            if (text.size() == kMaxLineBytes) return TLineRead::TooLong;
            text.push_back(static_cast<char>(c));
        }
    } catch (...) {
        in.setstate(std::ios::badbit);
        return TLineRead::End;
    }
}

TLineError CutShort(long line) {
    return {line, "the recording ends without its closing expect line: it was cut short"};
}

TScriptReader::TScriptReader(std::istream& in, bool requireRecording)
    : In_(in), RequireRecording_(requireRecording) {}

std::variant<TScriptLine, std::nullopt_t, TLineError> TScriptReader::Next() {
    if (Error_) return *Error_;
    auto fail = [this](long line, std::string message) {
        Error_ = TLineError{line, std::move(message)};
        return *Error_;
    };
    for (;;) {
        ++Number_;
        const TLineRead read = ReadLine(In_, Text_);
        // Counted before Check runs, so a step line's own bytes add to its allowance: "step 16"
        // with its line feed adds 8.
        Bytes_ += Text_.size() + (read == TLineRead::Line ? 1 : 0);
        if (read == TLineRead::TooLong)
            return fail(Number_,
                        "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
        if (read == TLineRead::End) {
            // Comes first because ReadLine returns End for a failed read too, which would
            // otherwise pass for an empty or cut script.
            if (In_.bad()) return fail(Number_, "cannot read the input");
            if (!Started_)
                return fail(Number_, RequireRecording_
                                         ? "the recording is empty"
                                         : "the script is empty: it holds no command");
            if (Recording_ && !LastWasCheck_) return fail(Number_, CutShort(Number_).Message);
            return std::nullopt;
        }
        if (Number_ == 1 && std::string_view(Text_).starts_with(kByteOrderMark))
            return fail(Number_, "the file starts with a byte order mark (EF BB BF): save it as "
                                 "plain text without one");
        // A recording is written whole, line by line: a last line with no line feed was cut
        // inside itself, whatever it still reads as.
        if (Recording_ && read == TLineRead::Unterminated)
            return fail(Number_, CutShort(Number_).Message);
        TScriptLine line{Number_, TNothing{}};
        const TCommand& command = line.Command;
        try {
            line.Command = ParseLine(Text_);
        } catch (const EScriptError& e) {
            return fail(Number_, e.what());
        }
        // Skipped before LastWasCheck_ changes, so blank lines and comments may follow the closing
        // check.
        if (std::holds_alternative<TNothing>(command)) continue;
        const bool header = std::holds_alternative<TRecordingLine>(command);
        if (!Started_) Recording_ = header;
        if (!Started_ && RequireRecording_ && !header)
            return fail(Number_, "not a recording: its first command is no 'recording' line");
        if (Started_ && header)
            return fail(Number_, "recording: only the first command may say that the script is a "
                                 "recording");
        Started_ = true;
        if (Recording_) {
            // The earlier test ran while Recording_ was still false for the first command, so this
            // one catches a `recording` line with no line feed.
            if (read == TLineRead::Unterminated) return fail(Number_, CutShort(Number_).Message);
            if (!Text_.empty() && Text_.back() == '\r')
                return fail(Number_, "the line ends in a carriage return: the lines of a "
                                     "recording end in a line feed alone");
            if (auto error = Check(command)) return fail(error->Line, error->Message);
            LastWasCheck_ = std::holds_alternative<TExpectLine>(command);
        }
        return line;
    }
}

std::optional<TLineError> TScriptReader::Check(const TCommand& command) {
    if (const char* name = NotRecorded(command))
        return TLineError{Number_, std::string(name) + ": a recording holds no such command"};
    if (const auto* expect = std::get_if<TExpectLine>(&command); expect && !expect->Trail)
        return TLineError{Number_, "expect: a recording's check ends with its trail "
                                   "(expect score N best M steps K trail HASH)"};
    if (const auto* header = std::get_if<TRecordingLine>(&command)) Version_ = header->Version;
    const bool moves = std::holds_alternative<TStepLine>(command) ||
                       std::holds_alternative<TAdvanceLine>(command) ||
                       std::holds_alternative<scene::TInput>(command);
    // Click is absent here, unlike in TFormDriver::Run, because NotRecorded has already refused
    // it.
    if (Paused_ && moves) {
        const std::string line = FormatLine(command);
        return TLineError{Number_, line.substr(0, line.find(' ')) +
                                       ": the game is paused; a pause line resumes it"};
    }
    if (std::holds_alternative<TPauseLine>(command)) Paused_ = !Paused_;
    if (const auto* step = std::get_if<TStepLine>(&command)) {
        Steps_ += step->Count;
        const std::uint64_t free = Version_ == 1 ? 0 : kFreeRecordedSteps;
        // With 100 bytes read by the end of this line, version 1 allows 100 steps in total and
        // later versions 1000100; one more is refused. The sum counts the steps asked for, whether
        // or not a timer expires.
        if (Steps_ > free + Bytes_)
            return TLineError{Number_, "step: the recording would run " + std::to_string(Steps_) +
                                           " steps by this line, more than a recording of " +
                                           std::to_string(Bytes_) + " bytes runs (" +
                                           (free ? std::to_string(free) + " and one for each byte"
                                                 : std::string("in version 1, one for each byte")) +
                                           ")"};
    }
    return std::nullopt;
}

std::optional<TLineError> CheckRecording(std::istream& in) {
    TScriptReader reader(in, true);
    // Ends once Next gives an error or nullopt. The commands in between are dropped without being
    // run, so scores and trail values are not compared here.
    for (;;) {
        auto next = reader.Next();
        if (auto* error = std::get_if<TLineError>(&next)) return std::move(*error);
        if (std::holds_alternative<std::nullopt_t>(next)) return std::nullopt;
    }
}

}  // namespace replay
