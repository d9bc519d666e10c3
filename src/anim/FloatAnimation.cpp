/*
 * Makes the float end values and the start-from-current flag reachable by name, so the inherited
 * animation code can be configured through published properties.
 */
#include "anim/FloatAnimation.h"

namespace anim {

const scene::TTypeInfo& TFloatAnimation::StaticTypeInfo() {
    namespace props = scene::props;
    using T = TFloatAnimation;
    // Built once, on the first call; later calls return the same object.
    static const scene::TTypeInfo info(
        "TFloatAnimation", &TCustomPropertyAnimation::StaticTypeInfo(),
        {
            props::Float<T>("StartValue", &T::StartValue, &T::SetStartValue),
            props::Float<T>("StopValue", &T::StopValue, &T::SetStopValue),
            props::Boolean<T>("StartFromCurrent", &T::StartFromCurrent, &T::SetStartFromCurrent),
        });
    return info;
}

}  // namespace anim
