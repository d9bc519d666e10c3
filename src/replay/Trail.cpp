#include "replay/Trail.h"

#include <bit>
#include <cmath>
#include <string>
#include <string_view>
#include <variant>

#include "replay/SceneDump.h"
#include "scene/Control.h"
#include "scene/Form.h"
#include "scene/Object.h"
#include "scene/Property.h"

namespace replay {

namespace {

// FNV-1a over bytes.
constexpr std::uint64_t kPrime = 1099511628211u;

// The properties that SceneFingerprint covers, by their paths, in the order they are hashed.
// A recording's checks hold the fingerprint, so this list is part of the recording format:
// a change to it, or to how a value is hashed, needs a new recording version.
constexpr std::string_view kPaths[] = {
    "Name",       "Tag",           "TagFloat",  "Position.X",  "Position.Y",   "Width",
    "Height",     "RotationAngle", "Visible",   "HitTest",     "Opacity",      "Fill.Color",
    "StartAngle", "EndAngle",      "Text",      "ClientWidth", "ClientHeight", "Caption",
    "Running",    "StartValue",    "StopValue", "CurrentTime", "Inverse",
};

class THash {
public:
    std::uint64_t Value() const { return Hash_; }

    void Byte(std::uint8_t b) {
        Hash_ ^= b;
        Hash_ *= kPrime;
    }
    void Word(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    // By its bits, so that every difference counts; every NaN is one value.
    void Float(float f) { Word(std::isnan(f) ? 0x7FC00000u : std::bit_cast<std::uint32_t>(f)); }
    // Its length first, so that two texts never run into one another.
    void Text(std::string_view text) {
        Word(static_cast<std::uint32_t>(text.size()));
        for (const char c : text) Byte(static_cast<std::uint8_t>(c));
    }
    void Value(const scene::TValue& value) {
        Byte(static_cast<std::uint8_t>(value.index()));
        struct TVisitor {
            THash& H;
            void operator()(float v) const { H.Float(v); }
            void operator()(scene::TAlphaColor v) const { H.Word(static_cast<std::uint32_t>(v)); }
            void operator()(std::int32_t v) const { H.Word(static_cast<std::uint32_t>(v)); }
            void operator()(bool v) const { H.Byte(v ? 1 : 0); }
            void operator()(const std::string& v) const { H.Text(v); }
            void operator()(const scene::TEnumValue& v) const {
                H.Word(static_cast<std::uint32_t>(v.Ordinal));
            }
            void operator()(const scene::TSetValue& v) const { H.Word(v.Bits); }
            void operator()(const scene::TEventValue& v) const { H.Text(v.Handler); }
        };
        std::visit(TVisitor{*this}, value);
    }

    // The object's class, each property it has (marked by its place in the list), the
    // rectangle of a control, then its children in order.
    void Node(scene::TObject& object) {
        Text(object.ClassName());
        for (std::size_t i = 0; i < std::size(kPaths); ++i) {
            const scene::TPropRef ref = scene::ResolvePropertyPath(object, kPaths[i]);
            if (!ref || ref.Info->Kind == scene::TPropKind::Object) continue;
            Byte(static_cast<std::uint8_t>(i + 1));
            Value(ref.Get());
        }
        if (const auto* control = dynamic_cast<const scene::TControl*>(&object)) {
            const scene::TRectF r = control->AbsoluteRect();
            Byte(0xFE);
            Float(r.Left);
            Float(r.Top);
            Float(r.Right);
            Float(r.Bottom);
        }
        Byte(0xFF);
        Word(static_cast<std::uint32_t>(object.ChildrenCount()));
        for (std::size_t i = 0; i < object.ChildrenCount(); ++i) Node(*object.Children(i));
    }

private:
    std::uint64_t Hash_ = kTrailStart;
};

// What the scene's every step moves: the tags of every object and the place, size, turn,
// visibility and opacity of every control, with the shape of the tree, read by the accessors
// themselves. A word at a time, so that a step of the game pays about as much again. Like the
// list above, what it reads and in which order is part of the recording format.
class TMotionHash {
public:
    std::uint64_t Value() const { return Hash_; }

    void Node(const scene::TObject& object) {
        Word(static_cast<std::uint32_t>(object.Tag()));
        Float(object.TagFloat());
        if (const auto* control = dynamic_cast<const scene::TControl*>(&object)) {
            Float(control->Position().X());
            Float(control->Position().Y());
            Float(control->Width());
            Float(control->Height());
            Float(control->RotationAngle());
            Float(control->Opacity());
            Word(control->Visible() ? 1 : 0);
        }
        const std::size_t count = object.ChildrenCount();
        Word(static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) Node(*object.Children(i));
    }

private:
    void Word(std::uint32_t w) { Hash_ = (Hash_ ^ w) * kWordPrime; }
    void Float(float f) { Word(std::isnan(f) ? 0x7FC00000u : std::bit_cast<std::uint32_t>(f)); }

    static constexpr std::uint64_t kWordPrime = 0x9E3779B97F4A7C15u;
    std::uint64_t Hash_ = kTrailStart;
};

}  // namespace

std::uint64_t StepFingerprint(const scene::TForm& form) {
    TMotionHash hash;
    hash.Node(form);
    return hash.Value();
}

std::uint64_t SceneFingerprint(const scene::TForm& form) {
    THash hash;
    // The properties are read through accessors that are not const; reading changes nothing.
    hash.Node(const_cast<scene::TForm&>(form));
    return hash.Value();
}

std::uint64_t SceneTextFingerprint(const scene::TForm& form) {
    std::string text;
    AppendNode(text, const_cast<scene::TForm&>(form));
    std::uint64_t hash = kTrailStart;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kPrime;
    }
    return hash;
}

std::uint64_t FoldTrail(std::uint64_t trail, std::uint64_t fingerprint) {
    for (int i = 0; i < 8; ++i) {
        trail ^= (fingerprint >> (8 * i)) & 0xFF;
        trail *= kPrime;
    }
    return trail;
}

void TTrail::Stepped(const scene::TForm& form) {
    Steps_ = FoldTrail(Steps_, Version_ == 1 ? SceneTextFingerprint(form) : StepFingerprint(form));
}

std::uint64_t TTrail::AtCheck(const scene::TForm& form) const {
    return FoldTrail(Steps_, Version_ == 1 ? SceneTextFingerprint(form) : SceneFingerprint(form));
}

}  // namespace replay
