#include "replay/Reader.h"

#include <istream>

namespace replay {

TLineRead ReadLine(std::istream& in, std::string& text) {
    text.clear();
    const std::istream::sentry ok(in, true);
    if (!ok) return TLineRead::End;
    try {
        std::streambuf& buffer = *in.rdbuf();
        for (;;) {
            const int c = buffer.sbumpc();
            if (c == std::char_traits<char>::eof()) {
                in.setstate(std::ios::eofbit);
                return text.empty() ? TLineRead::End : TLineRead::Line;
            }
            if (c == '\n') return TLineRead::Line;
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

std::variant<std::vector<TScriptLine>, TLineError> ReadRecording(std::istream& in) {
    std::vector<TScriptLine> lines;
    std::string text;
    long number = 0;
    for (;;) {
        ++number;
        const TLineRead read = ReadLine(in, text);
        if (read == TLineRead::TooLong)
            return TLineError{number, "the line is longer than " + std::to_string(kMaxLineBytes) +
                                          " bytes"};
        if (read == TLineRead::End) {
            if (in.bad()) return TLineError{number, "cannot read the recording"};
            break;
        }
        TCommand command;
        try {
            command = ParseLine(text);
        } catch (const EScriptError& e) {
            return TLineError{number, e.what()};
        }
        if (std::holds_alternative<TNothing>(command)) continue;
        const bool header = std::holds_alternative<TRecordingLine>(command);
        if (lines.empty() != header)
            return TLineError{number, header ? "recording: only the first command may say that "
                                               "the script is a recording"
                                             : "not a recording: its first command is no "
                                               "'recording' line"};
        const char* other = std::holds_alternative<TDumpLine>(command)    ? "dump"
                            : std::holds_alternative<TShotLine>(command)  ? "shot"
                            : std::holds_alternative<TCloseLine>(command) ? "close"
                                                                          : nullptr;
        if (other)
            return TLineError{number, std::string(other) + ": a recording holds no such command"};
        lines.push_back({number, std::move(command)});
    }
    if (lines.empty()) return TLineError{number, "the recording is empty"};
    if (!std::holds_alternative<TExpectLine>(lines.back().Command)) return CutShort(number);
    return lines;
}

}  // namespace replay
