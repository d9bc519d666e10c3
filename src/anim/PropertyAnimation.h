// An animation of one published property, named by a dotted path from its parent.
#pragma once

#include <string>
#include <string_view>

#include "anim/Animation.h"
#include "scene/Property.h"

namespace anim {

class TCustomPropertyAnimation : public TAnimation {
public:
    static const scene::TTypeInfo& StaticTypeInfo();
    const scene::TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // "EndAngle", "Position.Y", "Fill.Color". A new path drops the resolved target.
    const std::string& PropertyName() const { return PropertyName_; }
    void SetPropertyName(const std::string& v);

    // Resolves the target when none is held; does nothing when it cannot.
    void Start() override;
    // The target is dropped and resolved again at the next Start.
    void Stop() override;

    // The resolved target: held from Start until Stop (empty otherwise).
    const scene::TPropRef& Target() const { return Target_; }

protected:
    void ParentChanged() override;

    // The target when it is a writable property of `kind`, else nullptr.
    const scene::TPropRef* TargetOfKind(scene::TPropKind kind) const;

private:
    scene::TPropRef Target_;
    std::string PropertyName_;
};

// The property that `path` names, seen from `parent`. Each segment but the last
// follows an object-valued published property of the current object ("Position", "Fill");
// failing that, a child of `parent` of that name (compared ignoring case) that has the rest of
// the path as a property. Empty when a segment leads nowhere or the last names no property
// (or an object-valued one).
scene::TPropRef ResolveAnimatedProperty(scene::TObject& parent, std::string_view path);

}  // namespace anim
