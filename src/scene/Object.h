// The base of every scene object: a name, an owner that frees it, a parent with an ordered
// child list, and the integer and float tags that every object carries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scene/Change.h"
#include "scene/Events.h"
#include "scene/Property.h"

namespace scene {

class TObject : public TPersistent {
public:
    TObject();
    ~TObject() override;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
    const std::string& ClassName() const { return TypeInfo().Name(); }

    const std::string& Name() const { return Name_; }
    void SetName(const std::string& name);

    std::int32_t Tag() const { return Tag_; }
    void SetTag(std::int32_t v) { Tag_ = v; }
    float TagFloat() const { return TagFloat_; }
    void SetTagFloat(float v) { TagFloat_ = v; }

    // Ownership: the owner frees its components, last made first, when it is destroyed.
    TObject* Owner() const { return Owner_; }
    template <class T>
    T* Own(std::unique_ptr<T> component) {
        T* raw = component.get();
        AdoptComponent(std::move(component));
        return raw;
    }
    std::size_t ComponentCount() const { return Components_.size(); }
    TObject* Component(std::size_t i) const { return Components_[i].get(); }
    // The owned component of that name, searched among this object's components only.
    TObject* FindComponent(std::string_view name) const;

    // The parent's child list holds every child, controls and non-visual objects alike.
    TObject* Parent() const { return Parent_; }
    std::size_t ChildrenCount() const { return Children_.size(); }
    TObject* Children(std::size_t i) const { return Children_[i]; }
    // Appends `child` (removing it from a former parent first); an aligned child is laid out
    // at once.
    void AddObject(TObject* child);
    void RemoveObject(TObject* child);
    // Moves this object to the end of its parent's child list; nothing when already last.
    void BringToFront();
    // The topmost parent (the form for a loaded object).
    TObject* Root();

    // A new object of the same class with every published setting of this one as it stands
    // now, and copies of its children. The copy has an empty name and no parent, and is owned
    // by `owner`, which frees it.
    TObject* Clone(TObject& owner) const;

    // Called on every object once its stored layout (and view) has been read.
    virtual void Loaded() {}

    // Lays out the aligned children; an object that places no children has nothing to do.
    virtual void Realign() {}

    // A handler published under `name` by the top of the owner chain (the form); nullptr
    // when there is none.
    virtual const TMethod* FindMethod(std::string_view name) const;

    // Looks the handler `name` up along the owner chain and checks it is an `F`; an empty
    // name unbinds.
    template <class F>
    static TEvent<F> BindEvent(const TObject& self, const std::string& name);

    // A number given at construction that no other object of this process carries, before or
    // after. Whatever is kept for an object beyond its life is keyed by it, not by the address,
    // which the allocator may give to an object made after this one is freed.
    std::uint64_t Serial() const { return Serial_; }

    // What changed about this object since its form's marks were last taken; None when it is
    // not marked, and always None outside a form.
    TChange Marked() const { return Marked_; }

protected:
    // Hooks for subclasses.
    virtual void ChildAdded(TObject* /*child*/) {}
    virtual void ChildRemoved(TObject* /*child*/) {}
    virtual void ParentChanged() {}
    // Something this object shows changed: marks it with its form, and the form schedules a
    // frame. Called by every setter whose change shows.
    void MarkChanged(TChange what);
    // Reached on the root by MarkChanged of any object below it.
    virtual void SceneChanged(TObject& /*source*/, TChange /*what*/) {}
    // Reached on the root when `top`, with everything below it, is about to leave its tree.
    virtual void SceneLeaving(TObject& /*top*/) {}
    // Asks the root of this object's tree to give this object the keyboard focus.
    void RequestFocus() { Root()->FocusRequested(*this); }
    // Reached on the root by RequestFocus of an object below it (a form keeps the focus).
    virtual void FocusRequested(TObject& /*source*/) {}

private:
    friend class TForm;  // keeps the marks of the objects in its tree
    void AdoptComponent(std::unique_ptr<TObject> component);
    void DetachFromParent();
    static std::uint64_t NextSerial();

    const std::uint64_t Serial_ = NextSerial();
    std::string Name_;
    std::int32_t Tag_ = 0;
    float TagFloat_ = 0;
    TObject* Owner_ = nullptr;
    TObject* Parent_ = nullptr;
    std::vector<TObject*> Children_;
    std::vector<std::unique_ptr<TObject>> Components_;
    TChange Marked_ = TChange::None;
};

template <class F>
TEvent<F> TObject::BindEvent(const TObject& self, const std::string& name) {
    if (name.empty()) return {};
    const TMethod* m = self.FindMethod(name);
    if (!m) throw EPropertyError("no handler named '" + name + "'");
    const F* fn = std::get_if<F>(m);
    if (!fn) throw EPropertyError("handler '" + name + "' has the wrong signature for this event");
    return {name, *fn};
}

// Property builder for an event slot declared as `TEvent<F> T::*member`.
namespace props {
template <class T, class F>
TPropInfo Event(std::string name, TEvent<F> T::*member) {
    return {std::move(name),
            TPropKind::Event,
            {},
            [member](const TPersistent& o) -> TValue {
                return TEventValue{(static_cast<const T&>(o).*member).Name};
            },
            [member](TPersistent& o, const TValue& v) {
                auto& self = static_cast<T&>(o);
                self.*member = TObject::BindEvent<F>(self, std::get<TEventValue>(v).Handler);
            },
            {}};
}
}  // namespace props

}  // namespace scene
