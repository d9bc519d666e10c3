/*
 * Looks a class name up in one shared table of factories and hands the new object to the caller to
 * own.
 */
#include "scene/ClassRegistry.h"

#include "scene/Object.h"

namespace scene {

TClassRegistry& TClassRegistry::Instance() {
    static TClassRegistry registry;
    return registry;
}

std::unique_ptr<TObject> TClassRegistry::Create(std::string_view className) const {
    const auto it = Factories_.find(className);
    if (it == Factories_.end()) return nullptr;
    return it->second();
}

}  // namespace scene
