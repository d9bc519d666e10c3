// Animates a floating-point property between two float values.
#pragma once

#include "anim/PropertyAnimation.h"

namespace anim {

class TFloatAnimation : public TCustomPropertyAnimation {
public:
    static const scene::TTypeInfo& StaticTypeInfo();
    const scene::TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // Plain values: the next value write uses them, nothing else happens.
    float StartValue() const { return StartValue_; }
    void SetStartValue(float v) { StartValue_ = v; }
    float StopValue() const { return StopValue_; }
    void SetStopValue(float v) { StopValue_ = v; }
    // StartValue is taken from the property at the first value write after each Start.
    bool StartFromCurrent() const { return StartFromCurrent_; }
    void SetStartFromCurrent(bool v) { StartFromCurrent_ = v; }

protected:
    void FirstFrame() override;
    void ProcessAnimation() override;

private:
    float StartValue_ = 0;
    float StopValue_ = 0;
    bool StartFromCurrent_ = false;
};

}  // namespace anim
