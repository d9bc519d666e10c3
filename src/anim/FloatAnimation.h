// Animates a floating-point property between two float values.
#pragma once

#include "anim/ValueAnimation.h"

namespace anim {

class TFloatAnimation : public TValueAnimation<float> {
public:
    static const scene::TTypeInfo& StaticTypeInfo();
    const scene::TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
};

}  // namespace anim
