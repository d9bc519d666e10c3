// Animates a colour property between two ARGB colours, channel by channel.
#pragma once

#include "anim/ValueAnimation.h"
#include "scene/Types.h"

namespace anim {

class TColorAnimation : public TValueAnimation<scene::TAlphaColor> {
public:
    static const scene::TTypeInfo& StaticTypeInfo();
    const scene::TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
};

}  // namespace anim
