// Published properties by name. Every class that can be stored in a layout or animated
// describes its properties once, in a TTypeInfo table; the layout reader, Clone and the
// property animations all read and write through that one table, and every write goes
// through the real setter with its notifications.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scene/Types.h"

namespace scene {

class TPersistent;

enum class TPropKind { Float, Color, Integer, Boolean, Text, Enumeration, Set, Event, Object };

struct TEnumValue {
    int Ordinal = 0;
    friend bool operator==(const TEnumValue&, const TEnumValue&) = default;
};
struct TSetValue {
    std::uint32_t Bits = 0;
    friend bool operator==(const TSetValue&, const TSetValue&) = default;
};
// An event value is the name of the handler it is bound to ("" when unbound).
struct TEventValue {
    std::string Handler;
    friend bool operator==(const TEventValue&, const TEventValue&) = default;
};

// One alternative per kind, in the order of TPropKind (Object has no value).
using TValue = std::variant<float, TAlphaColor, std::int32_t, bool, std::string, TEnumValue,
                            TSetValue, TEventValue>;

// Raised by a setter that rejects a value (an unknown handler name, a value out of range).
class EPropertyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Float;
    // Names of the enumeration's values, or of the set's elements (bit i = Names[i]).
    std::vector<std::string> Names;
    std::function<TValue(const TPersistent&)> Get;
    std::function<void(TPersistent&, const TValue&)> Set;  // empty for read-only properties
    std::function<TPersistent*(TPersistent&)> GetObject;   // Object kind only
    // Whether Clone copies the property (run-time state is not copied).
    bool Copied = true;

    bool IsReadOnly() const { return !Set && Kind != TPropKind::Object; }
};

class TTypeInfo {
public:
    TTypeInfo(std::string name, const TTypeInfo* parent, std::vector<TPropInfo> props);

    const std::string& Name() const { return Name_; }
    const TTypeInfo* Parent() const { return Parent_; }
    // Own properties first, then those inherited; nullptr when absent.
    const TPropInfo* Find(std::string_view name) const;
    // Every property, ancestors' first, in declaration order.
    std::vector<const TPropInfo*> All() const;
    bool InheritsFrom(const TTypeInfo& other) const;

private:
    std::string Name_;
    const TTypeInfo* Parent_;
    std::vector<TPropInfo> Props_;
};

// Base of everything with published properties.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual const TTypeInfo& TypeInfo() const = 0;

    // Copies every published, copied property from `src` (same type), recursing into
    // object-valued properties. Overridden where a class holds more than its properties.
    virtual void Assign(const TPersistent& src);
};

// A resolved property: the object that has it and its description.
struct TPropRef {
    TPersistent* Object = nullptr;
    const TPropInfo* Info = nullptr;
    explicit operator bool() const { return Object && Info; }
    TValue Get() const { return Info->Get(*Object); }
    void Set(const TValue& v) const { Info->Set(*Object, v); }
};

// Follows a dotted path ("Position.Y", "Fill.Gradient.StartPosition.X") through
// object-valued properties. Returns an empty ref when any segment is missing.
TPropRef ResolvePropertyPath(TPersistent& root, std::string_view path);

// Builders for property tables. `T` is the class that declares the accessors.
namespace props {

template <class T>
TPropInfo Float(std::string name, float (T::*get)() const, void (T::*set)(float)) {
    return {
        std::move(name),
        TPropKind::Float,
        {},
        [get](const TPersistent& o) -> TValue { return (static_cast<const T&>(o).*get)(); },
        [set](TPersistent& o, const TValue& v) { (static_cast<T&>(o).*set)(std::get<float>(v)); },
        {}};
}

template <class T>
TPropInfo Color(std::string name, TAlphaColor (T::*get)() const, void (T::*set)(TAlphaColor)) {
    return {std::move(name),
            TPropKind::Color,
            {},
            [get](const TPersistent& o) -> TValue { return (static_cast<const T&>(o).*get)(); },
            [set](TPersistent& o, const TValue& v) {
                (static_cast<T&>(o).*set)(std::get<TAlphaColor>(v));
            },
            {}};
}

template <class T>
TPropInfo Integer(std::string name, std::int32_t (T::*get)() const, void (T::*set)(std::int32_t)) {
    return {std::move(name),
            TPropKind::Integer,
            {},
            [get](const TPersistent& o) -> TValue { return (static_cast<const T&>(o).*get)(); },
            [set](TPersistent& o, const TValue& v) {
                (static_cast<T&>(o).*set)(std::get<std::int32_t>(v));
            },
            {}};
}

template <class T>
TPropInfo Boolean(std::string name, bool (T::*get)() const, void (T::*set)(bool)) {
    return {
        std::move(name),
        TPropKind::Boolean,
        {},
        [get](const TPersistent& o) -> TValue { return (static_cast<const T&>(o).*get)(); },
        [set](TPersistent& o, const TValue& v) { (static_cast<T&>(o).*set)(std::get<bool>(v)); },
        {}};
}

template <class T>
TPropInfo Text(std::string name, const std::string& (T::*get)() const,
               void (T::*set)(const std::string&)) {
    return {std::move(name),
            TPropKind::Text,
            {},
            [get](const TPersistent& o) -> TValue { return (static_cast<const T&>(o).*get)(); },
            [set](TPersistent& o, const TValue& v) {
                (static_cast<T&>(o).*set)(std::get<std::string>(v));
            },
            {}};
}

template <class T, class E>
TPropInfo Enum(std::string name, std::vector<std::string> names, E (T::*get)() const,
               void (T::*set)(E)) {
    const auto count = static_cast<int>(names.size());
    return {std::move(name),
            TPropKind::Enumeration,
            std::move(names),
            [get](const TPersistent& o) -> TValue {
                return TEnumValue{static_cast<int>((static_cast<const T&>(o).*get)())};
            },
            [set, count](TPersistent& o, const TValue& v) {
                const int ord = std::get<TEnumValue>(v).Ordinal;
                if (ord < 0 || ord >= count) throw EPropertyError("enumeration value out of range");
                (static_cast<T&>(o).*set)(static_cast<E>(ord));
            },
            {}};
}

template <class T>
TPropInfo Set(std::string name, std::vector<std::string> names, std::uint32_t (T::*get)() const,
              void (T::*set)(std::uint32_t)) {
    return {std::move(name),
            TPropKind::Set,
            std::move(names),
            [get](const TPersistent& o) -> TValue {
                return TSetValue{(static_cast<const T&>(o).*get)()};
            },
            [set](TPersistent& o, const TValue& v) {
                (static_cast<T&>(o).*set)(std::get<TSetValue>(v).Bits);
            },
            {}};
}

template <class T, class O>
TPropInfo Object(std::string name, O& (T::*get)()) {
    TPropInfo p{std::move(name), TPropKind::Object, {}, {}, {}, {}};
    p.GetObject = [get](TPersistent& o) -> TPersistent* { return &(static_cast<T&>(o).*get)(); };
    return p;
}

}  // namespace props

}  // namespace scene
