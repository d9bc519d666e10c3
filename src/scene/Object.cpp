#include "scene/Object.h"

#include <algorithm>
#include <atomic>

#include "scene/ClassRegistry.h"

namespace scene {

const TTypeInfo& TObject::StaticTypeInfo() {
    static const TTypeInfo info("TObject", nullptr, [] {
        std::vector<TPropInfo> p{
            props::Text("Name", &TObject::Name, &TObject::SetName),
            props::Integer("Tag", &TObject::Tag, &TObject::SetTag),
            props::Float("TagFloat", &TObject::TagFloat, &TObject::SetTagFloat),
        };
        p[0].Copied = false;  // a copy is nameless until somebody names it
        return p;
    }());
    return info;
}

TObject::TObject() = default;

std::uint64_t TObject::NextSerial() {
    // Objects may be made on any thread; 2^64 serials do not run out.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

TObject::~TObject() {
    // Components go first, last made first; each one leaves its parent's list as it goes.
    while (!Components_.empty()) {
        auto last = std::move(Components_.back());
        Components_.pop_back();
        last.reset();
    }
    // Detached while the children that nobody here owns still hang below it, so that the form
    // drops their marks too.
    DetachFromParent();
    for (TObject* child : Children_) child->Parent_ = nullptr;
    Children_.clear();
}

void TObject::SetName(const std::string& name) { Name_ = name; }

void TObject::AdoptComponent(std::unique_ptr<TObject> component) {
    component->Owner_ = this;
    Components_.push_back(std::move(component));
}

TObject* TObject::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (const auto& c : Components_)
        if (c->Name_ == name) return c.get();
    return nullptr;
}

void TObject::DetachFromParent() {
    if (!Parent_) return;
    Root()->SceneLeaving(*this);
    TObject* p = Parent_;
    auto& list = p->Children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Parent_ = nullptr;
    p->ChildRemoved(this);
    p->MarkChanged(TChange::Children);
}

void TObject::AddObject(TObject* child) {
    if (!child || child == this) return;
    child->DetachFromParent();
    Children_.push_back(child);
    child->Parent_ = this;
    child->ParentChanged();
    ChildAdded(child);
    MarkChanged(TChange::Children);
}

void TObject::RemoveObject(TObject* child) {
    if (!child || child->Parent_ != this) return;
    child->DetachFromParent();
    child->ParentChanged();
}

void TObject::BringToFront() {
    if (!Parent_) return;
    auto& list = Parent_->Children_;
    if (list.back() == this) return;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    Parent_->MarkChanged(TChange::Children);
}

TObject* TObject::Root() {
    TObject* o = this;
    while (o->Parent_) o = o->Parent_;
    return o;
}

TObject* TObject::Clone(TObject& owner) const {
    std::unique_ptr<TObject> made = TClassRegistry::Instance().Create(ClassName());
    if (!made) throw EPropertyError("cannot clone an object of unregistered class " + ClassName());
    // Owned before its settings are copied, so that bound events find their handlers through
    // the owner chain.
    TObject* copy = made.get();
    owner.AdoptComponent(std::move(made));
    copy->Assign(*this);
    copy->Tag_ = Tag_;
    copy->TagFloat_ = TagFloat_;
    for (TObject* child : Children_) {
        TObject* c = child->Clone(*copy);
        c->SetName(child->Name());
        copy->AddObject(c);
    }
    return copy;
}

const TMethod* TObject::FindMethod(std::string_view name) const {
    // Handlers live on the top of the owner chain (the form).
    const TObject* o = this;
    while (o->Owner_) o = o->Owner_;
    if (o == this) return nullptr;
    return o->FindMethod(name);
}

void TObject::MarkChanged(TChange what) { Root()->SceneChanged(*this, what); }

}  // namespace scene
