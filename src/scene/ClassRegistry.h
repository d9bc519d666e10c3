// The table of scene classes by name, from which the layout reader and Clone make objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace scene {

class TFmxObject;

// Makes objects by class name for the reader and for Clone.
class TClassRegistry {
public:
    using TFactory = std::function<std::unique_ptr<TFmxObject>()>;
    // The process-wide registry; it knows the scene's own classes from the start.
    static TClassRegistry& Instance();
    void Register(const std::string& className, TFactory factory);
    template <class T>
    void Register() {
        Register(T::StaticTypeInfo().Name(), [] { return std::make_unique<T>(); });
    }
    // nullptr for an unknown class.
    std::unique_ptr<TFmxObject> Create(std::string_view className) const;

private:
    TClassRegistry();
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;

public:
    ~TClassRegistry();
};

}  // namespace scene
