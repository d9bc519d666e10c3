// An animation of a property between two values of one type: the shared body of the float and
// colour animations, which differ only in the kind of property they drive and in how a value
// between their ends is computed.
#pragma once

#include <utility>
#include <variant>

#include "anim/Interpolation.h"
#include "anim/PropertyAnimation.h"
#include "scene/Types.h"

namespace anim {

// What an animation of values of type V needs to know of them.
template <class V>
struct TValueKind;

template <>
struct TValueKind<float> {
    static constexpr scene::TPropKind Kind = scene::TPropKind::Float;
    static float Interpolate(float start, float stop, float n) {
        return InterpolateFloat(start, stop, n);
    }
};

template <>
struct TValueKind<scene::TAlphaColor> {
    static constexpr scene::TPropKind Kind = scene::TPropKind::Color;
    static scene::TAlphaColor Interpolate(scene::TAlphaColor start, scene::TAlphaColor stop,
                                          float n) {
        return InterpolateColor(start, stop, n);
    }
};

template <class V>
class TValueAnimation : public TCustomPropertyAnimation {
public:
    // Plain values: the next value write uses them, nothing else happens.
    V StartValue() const { return StartValue_; }
    void SetStartValue(V v) { StartValue_ = v; }
    V StopValue() const { return StopValue_; }
    void SetStopValue(V v) { StopValue_ = v; }
    // StartValue is taken from the property at the first value write after each Start.
    bool StartFromCurrent() const { return StartFromCurrent_; }
    void SetStartFromCurrent(bool v) { StartFromCurrent_ = v; }

protected:
    void FirstFrame() override {
        if (!StartFromCurrent_) return;
        if (const scene::TPropRef* target = TargetOfKind(TValueKind<V>::Kind))
            StartValue_ = std::get<V>(target->Get());
    }
    void ProcessAnimation() override {
        if (const scene::TPropRef* target = TargetOfKind(TValueKind<V>::Kind))
            target->Set(scene::TValue(
                std::in_place_type<V>,
                TValueKind<V>::Interpolate(StartValue_, StopValue_, NormalizedTime())));
    }

private:
    V StartValue_{};
    V StopValue_{};
    bool StartFromCurrent_ = false;
};

}  // namespace anim
