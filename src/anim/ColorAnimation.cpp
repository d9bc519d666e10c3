#include "anim/ColorAnimation.h"

#include <utility>
#include <variant>

namespace anim {

const scene::TTypeInfo& TColorAnimation::StaticTypeInfo() {
    namespace props = scene::props;
    using T = TColorAnimation;
    static const scene::TTypeInfo info(
        "TColorAnimation", &TCustomPropertyAnimation::StaticTypeInfo(),
        {
            props::Color<T>("StartValue", &T::StartValue, &T::SetStartValue),
            props::Color<T>("StopValue", &T::StopValue, &T::SetStopValue),
            props::Boolean<T>("StartFromCurrent", &T::StartFromCurrent, &T::SetStartFromCurrent),
        });
    return info;
}

void TColorAnimation::FirstFrame() {
    if (!StartFromCurrent_) return;
    if (const scene::TPropRef* target = TargetOfKind(scene::TPropKind::Color))
        StartValue_ = std::get<scene::TAlphaColor>(target->Get());
}

void TColorAnimation::ProcessAnimation() {
    if (const scene::TPropRef* target = TargetOfKind(scene::TPropKind::Color)) {
        const scene::TAlphaColor c = InterpolateColor(StartValue_, StopValue_, NormalizedTime());
        target->Set(scene::TValue(std::in_place_type<scene::TAlphaColor>, c));
    }
}

}  // namespace anim
