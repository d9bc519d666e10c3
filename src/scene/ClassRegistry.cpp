#include "scene/ClassRegistry.h"

#include <map>
#include <utility>

#include "scene/Control.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

namespace scene {

struct TClassRegistry::TImpl {
    std::map<std::string, TFactory, std::less<>> Factories;
};

TClassRegistry::TClassRegistry() : Impl_(std::make_unique<TImpl>()) {
    Register<TLayout>();
    Register<TRectangle>();
    Register<TEllipse>();
    Register<TCircle>();
    Register<TPie>();
    Register<TLabel>();
    Register<TButton>();
}

TClassRegistry::~TClassRegistry() = default;

TClassRegistry& TClassRegistry::Instance() {
    static TClassRegistry registry;
    return registry;
}

void TClassRegistry::Register(const std::string& className, TFactory factory) {
    // A later registration replaces an earlier one, so registering a set of classes twice
    // (from a test and from the program) is harmless.
    Impl_->Factories[className] = std::move(factory);
}

std::unique_ptr<TFmxObject> TClassRegistry::Create(std::string_view className) const {
    const auto it = Impl_->Factories.find(className);
    if (it == Impl_->Factories.end()) return nullptr;
    return it->second();
}

}  // namespace scene
