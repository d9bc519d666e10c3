#include "scene/FmxObject.h"

#include <algorithm>

#include "scene/ClassRegistry.h"

namespace scene {

const TTypeInfo& TFmxObject::StaticTypeInfo() {
    static const TTypeInfo info("TFmxObject", nullptr, [] {
        std::vector<TPropInfo> p{
            props::Text("Name", &TFmxObject::Name, &TFmxObject::SetName),
            props::Integer("Tag", &TFmxObject::Tag, &TFmxObject::SetTag),
            props::Float("TagFloat", &TFmxObject::TagFloat, &TFmxObject::SetTagFloat),
        };
        p[0].Copied = false;  // a copy is nameless until somebody names it
        return p;
    }());
    return info;
}

TFmxObject::TFmxObject() = default;

TFmxObject::~TFmxObject() {
    // Components go first, last made first; each one leaves its parent's list as it goes.
    while (!Components_.empty()) {
        auto last = std::move(Components_.back());
        Components_.pop_back();
        last.reset();
    }
    // Detached while the children that nobody here owns still hang below it, so that the form
    // drops their marks too.
    DetachFromParent();
    for (TFmxObject* child : Children_) child->Parent_ = nullptr;
    Children_.clear();
}

void TFmxObject::SetName(const std::string& name) { Name_ = name; }

void TFmxObject::AdoptComponent(std::unique_ptr<TFmxObject> component) {
    component->Owner_ = this;
    Components_.push_back(std::move(component));
}

TFmxObject* TFmxObject::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (const auto& c : Components_)
        if (c->Name_ == name) return c.get();
    return nullptr;
}

void TFmxObject::DetachFromParent() {
    if (!Parent_) return;
    Root()->SceneLeaving(*this);
    TFmxObject* p = Parent_;
    auto& list = p->Children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Parent_ = nullptr;
    p->ChildRemoved(this);
    p->MarkChanged(TChange::Children);
}

void TFmxObject::AddObject(TFmxObject* child) {
    if (!child || child == this) return;
    child->DetachFromParent();
    Children_.push_back(child);
    child->Parent_ = this;
    child->ParentChanged();
    ChildAdded(child);
    MarkChanged(TChange::Children);
}

void TFmxObject::RemoveObject(TFmxObject* child) {
    if (!child || child->Parent_ != this) return;
    child->DetachFromParent();
    child->ParentChanged();
}

void TFmxObject::BringToFront() {
    if (!Parent_) return;
    auto& list = Parent_->Children_;
    if (list.back() == this) return;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    Parent_->MarkChanged(TChange::Children);
}

TFmxObject* TFmxObject::Root() {
    TFmxObject* o = this;
    while (o->Parent_) o = o->Parent_;
    return o;
}

TFmxObject* TFmxObject::Clone(TFmxObject& owner) const {
    std::unique_ptr<TFmxObject> made = TClassRegistry::Instance().Create(ClassName());
    if (!made) throw EPropertyError("cannot clone an object of unregistered class " + ClassName());
    // Owned before its settings are copied, so that bound events find their handlers through
    // the owner chain.
    TFmxObject* copy = made.get();
    owner.AdoptComponent(std::move(made));
    copy->Assign(*this);
    copy->Tag_ = Tag_;
    copy->TagFloat_ = TagFloat_;
    for (TFmxObject* child : Children_) {
        TFmxObject* c = child->Clone(*copy);
        c->SetName(child->Name());
        copy->AddObject(c);
    }
    return copy;
}

const TMethod* TFmxObject::FindMethod(std::string_view name) const {
    // Handlers live on the top of the owner chain (the form).
    const TFmxObject* o = this;
    while (o->Owner_) o = o->Owner_;
    if (o == this) return nullptr;
    return o->FindMethod(name);
}

void TFmxObject::MarkChanged(TChange what) {
    ++Revision_;
    Root()->SceneChanged(*this, what);
}

}  // namespace scene
