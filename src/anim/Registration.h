// Makes the animation classes known to the scene's class registry, so that stored layouts and
// Clone can create them by name.
#pragma once

namespace anim {

// Registers the concrete animation classes, TFloatAnimation and TColorAnimation, with
// scene::TClassRegistry::Instance(). Calling it again changes nothing.
void RegisterAnimationClasses();

}  // namespace anim
