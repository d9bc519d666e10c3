// Animates a colour property between two ARGB colours, channel by channel.
#pragma once

#include "anim/PropertyAnimation.h"
#include "scene/Types.h"

namespace anim {

class TColorAnimation : public TCustomPropertyAnimation {
public:
    static const scene::TTypeInfo& StaticTypeInfo();
    const scene::TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // Plain values: the next value write uses them, nothing else happens.
    scene::TAlphaColor StartValue() const { return StartValue_; }
    void SetStartValue(scene::TAlphaColor v) { StartValue_ = v; }
    scene::TAlphaColor StopValue() const { return StopValue_; }
    void SetStopValue(scene::TAlphaColor v) { StopValue_ = v; }
    // StartValue is taken from the property at the first value write after each Start.
    bool StartFromCurrent() const { return StartFromCurrent_; }
    void SetStartFromCurrent(bool v) { StartFromCurrent_ = v; }

protected:
    void FirstFrame() override;
    void ProcessAnimation() override;

private:
    scene::TAlphaColor StartValue_ = 0;
    scene::TAlphaColor StopValue_ = 0;
    bool StartFromCurrent_ = false;
};

}  // namespace anim
