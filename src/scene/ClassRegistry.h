// The table of scene classes by name, from which the layout reader and Clone make objects.
// Each class enters it from its own file, as the program starts.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace scene {

class TObject;

// Makes objects by class name for the reader and for Clone.
class TClassRegistry {
public:
    using TFactory = std::unique_ptr<TObject> (*)();
    // The process-wide registry. Made on first use, so that classes registered while the
    // program's statics are being made, in whatever order, all find it.
    static TClassRegistry& Instance();
    // A later registration of a name replaces an earlier one, so registering a set of classes
    // twice (from a test and from the program) is harmless.
    void Register(const std::string& className, TFactory factory) {
        Factories_[className] = factory;
    }
    template <class T>
    void Register() {
        Register(T::StaticTypeInfo().Name(),
                 []() -> std::unique_ptr<TObject> { return std::make_unique<T>(); });
    }
    // nullptr for an unknown class.
    std::unique_ptr<TObject> Create(std::string_view className) const;

private:
    TClassRegistry() = default;
    std::map<std::string, TFactory, std::less<>> Factories_;
};

// Registers T when the program starts: one of these stands at namespace scope in the file
// that defines T. The scene library is linked whole into every program (see its CMakeLists),
// so that a class no code names, only a stored layout, is still registered.
template <class T>
struct TRegisterClass {
    TRegisterClass() { TClassRegistry::Instance().Register<T>(); }
};

}  // namespace scene
