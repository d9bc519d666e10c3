#include "anim/FloatAnimation.h"

#include <variant>

namespace anim {

const scene::TTypeInfo& TFloatAnimation::StaticTypeInfo() {
    namespace props = scene::props;
    using T = TFloatAnimation;
    static const scene::TTypeInfo info(
        "TFloatAnimation", &TCustomPropertyAnimation::StaticTypeInfo(),
        {
            props::Float<T>("StartValue", &T::StartValue, &T::SetStartValue),
            props::Float<T>("StopValue", &T::StopValue, &T::SetStopValue),
            props::Boolean<T>("StartFromCurrent", &T::StartFromCurrent, &T::SetStartFromCurrent),
        });
    return info;
}

void TFloatAnimation::FirstFrame() {
    if (!StartFromCurrent_) return;
    if (const scene::TPropRef* target = TargetOfKind(scene::TPropKind::Float))
        StartValue_ = std::get<float>(target->Get());
}

void TFloatAnimation::ProcessAnimation() {
    if (const scene::TPropRef* target = TargetOfKind(scene::TPropKind::Float))
        target->Set(InterpolateFloat(StartValue_, StopValue_, NormalizedTime()));
}

}  // namespace anim
