/*
 * Enters the two concrete animation classes in the shared class registry.
 */
#include "anim/Registration.h"

#include "anim/ColorAnimation.h"
#include "anim/FloatAnimation.h"
#include "scene/ClassRegistry.h"

namespace anim {

void RegisterAnimationClasses() {
    // The static initialiser runs once, so repeated calls register nothing twice.
    static const bool registered = [] {
        auto& registry = scene::TClassRegistry::Instance();
        registry.Register<TFloatAnimation>();
        registry.Register<TColorAnimation>();
        return true;
    }();
    (void)registered;
}

}  // namespace anim
