#include "replay/SceneDump.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <variant>

#include "scene/Control.h"
#include "scene/Object.h"
#include "scene/Property.h"
#include "scene/Types.h"

namespace replay {

namespace {

// A JSON string literal: quotes, backslashes and control characters escaped; other bytes,
// UTF-8 included, are copied as they are.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// A 32-bit float with nine significant digits, which read back to the same float; a
// non-finite value, which JSON cannot express, is written as null.
void AppendJsonFloat(std::string& out, float value) {
    // JSON has no number for infinity or NaN.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[32];
    // Nine significant digits are enough to tell any two floats apart, so 0.1f is written as
    // 0.100000001 and the smallest change reaches the fingerprint.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    out += buf;
}

// What a key of a node shows: a published property reached by its path, or one of the two
// facts that are no property (the class name, the absolute rectangle of a control).
enum class TSource { Property, ClassName, AbsoluteRect };

// Path is read only for TSource::Property; the other two sources ignore it.
struct TNodeKey {
    std::string_view Json;
    TSource Source;
    std::string_view Path;
};

// The order here is the order of the keys in every node. The checks of `recording 1` files
// hash this text (SceneTextFingerprint): a key added, removed or written otherwise makes every
// such file fail, which the kept recording of the recording tests shows.
constexpr TNodeKey kNodeKeys[] = {
    {"name", TSource::Property, "Name"},
    {"class", TSource::ClassName, ""},
    {"tag", TSource::Property, "Tag"},
    {"tagFloat", TSource::Property, "TagFloat"},
    {"x", TSource::Property, "Position.X"},
    {"y", TSource::Property, "Position.Y"},
    {"width", TSource::Property, "Width"},
    {"height", TSource::Property, "Height"},
    {"rotationAngle", TSource::Property, "RotationAngle"},
    {"visible", TSource::Property, "Visible"},
    {"hitTest", TSource::Property, "HitTest"},
    {"absoluteRect", TSource::AbsoluteRect, ""},
    {"fillColor", TSource::Property, "Fill.Color"},
    {"startAngle", TSource::Property, "StartAngle"},
    {"endAngle", TSource::Property, "EndAngle"},
    {"text", TSource::Property, "Text"},
    {"clientWidth", TSource::Property, "ClientWidth"},
    {"clientHeight", TSource::Property, "ClientHeight"},
    {"caption", TSource::Property, "Caption"},
    {"running", TSource::Property, "Running"},
    {"startValue", TSource::Property, "StartValue"},
    {"stopValue", TSource::Property, "StopValue"},
    {"currentTime", TSource::Property, "CurrentTime"},
    {"inverse", TSource::Property, "Inverse"},
};

// An ordinal with no name is written as a bare number: with three names, 1 gives the second name
// in quotes and 5 gives 5. The sign is tested before the cast to an unsigned type.
void AppendName(std::string& out, const scene::TPropInfo& info, int ordinal) {
    if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < info.Names.size())
        AppendJsonString(out, info.Names[static_cast<std::size_t>(ordinal)]);
    else
        out += std::to_string(ordinal);
}

// Every kind a property can have, so that a key added to the table above never needs a
// writer of its own: enumerations and sets by their element names, events by handler name.
void AppendValue(std::string& out, const scene::TPropInfo& info, const scene::TValue& value) {
    struct TVisitor {
        std::string& Out;
        const scene::TPropInfo& Info;
        void operator()(float v) const { AppendJsonFloat(Out, v); }
        void operator()(scene::TAlphaColor v) const { AppendJsonString(Out, scene::ColorToHex(v)); }
        void operator()(std::int32_t v) const { Out += std::to_string(v); }
        void operator()(bool v) const { Out += v ? "true" : "false"; }
        void operator()(const std::string& v) const { AppendJsonString(Out, v); }
        void operator()(const scene::TEnumValue& v) const { AppendName(Out, Info, v.Ordinal); }
        void operator()(const scene::TSetValue& v) const {
            Out += '[';
            bool first = true;
            for (int bit = 0; bit < 32; ++bit) {
                if ((v.Bits & (1u << bit)) == 0) continue;
                if (!first) Out += ", ";
                first = false;
                AppendName(Out, Info, bit);
            }
            Out += ']';
        }
        void operator()(const scene::TEventValue& v) const { AppendJsonString(Out, v.Handler); }
    };
    std::visit(TVisitor{out, info}, value);
}

// Edges, not a size: a control at 10, 20 that is 30 wide and 40 high gives [10, 20, 40, 60].
void AppendRect(std::string& out, const scene::TRectF& r) {
    out += '[';
    AppendJsonFloat(out, r.Left);
    out += ", ";
    AppendJsonFloat(out, r.Top);
    out += ", ";
    AppendJsonFloat(out, r.Right);
    out += ", ";
    AppendJsonFloat(out, r.Bottom);
    out += ']';
}

// Writes `"key": value, ` when the object has the key; returns whether it did.
bool AppendKey(std::string& out, scene::TObject& object, const TNodeKey& key) {
    // Called once a value is known to follow; written any earlier, an object without the property
    // would leave a key with nothing after it.
    const auto begin = [&] {
        AppendJsonString(out, key.Json);
        out += ": ";
    };
    switch (key.Source) {
        case TSource::ClassName:
            begin();
            AppendJsonString(out, object.ClassName());
            return true;
        case TSource::AbsoluteRect: {
            const auto* control = dynamic_cast<const scene::TControl*>(&object);
            if (!control) return false;
            begin();
            AppendRect(out, control->AbsoluteRect());
            return true;
        }
        case TSource::Property: {
            const scene::TPropRef ref = scene::ResolvePropertyPath(object, key.Path);
            // An object-valued property (Position itself, say) has no value to show.
            if (!ref || ref.Info->Kind == scene::TPropKind::Object) return false;
            begin();
            AppendValue(out, *ref.Info, ref.Get());
            return true;
        }
    }
    return false;
}

}  // namespace

void AppendNode(std::string& out, scene::TObject& object) {
    out += '{';
    for (const TNodeKey& key : kNodeKeys)
        if (AppendKey(out, object, key)) out += ", ";
    // Written even for an object with no children, so the comma after the last key above always
    // has something to follow it.
    out += "\"children\": [";
    for (std::size_t i = 0; i < object.ChildrenCount(); ++i) {
        if (i > 0) out += ", ";
        AppendNode(out, *object.Children(i));
    }
    out += "]}";
}

std::string DumpState(std::uint32_t timeMs, std::uint32_t courseSeed, scene::TObject& form) {
    std::string out = "{\"time\": " + std::to_string(timeMs) +
                      ", \"courseSeed\": " + std::to_string(courseSeed) + ", \"form\": ";
    // The time and the seed stand outside the node, so they play no part in a fingerprint.
    AppendNode(out, form);
    out += '}';
    return out;
}

}  // namespace replay
