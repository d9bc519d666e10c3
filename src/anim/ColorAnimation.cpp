/*
 * Publishes the two end colours and the start-from-current flag by name, while the stepping and
 * the writing are inherited.
 */
#include "anim/ColorAnimation.h"

namespace anim {

const scene::TTypeInfo& TColorAnimation::StaticTypeInfo() {
    namespace props = scene::props;
    using T = TColorAnimation;
    // TValueAnimation has no type info of its own, so the chain continues at
    // TCustomPropertyAnimation.
    static const scene::TTypeInfo info(
        "TColorAnimation", &TCustomPropertyAnimation::StaticTypeInfo(),
        {
            props::Color<T>("StartValue", &T::StartValue, &T::SetStartValue),
            props::Color<T>("StopValue", &T::StopValue, &T::SetStopValue),
            props::Boolean<T>("StartFromCurrent", &T::StartFromCurrent, &T::SetStartFromCurrent),
        });
    return info;
}

}  // namespace anim
