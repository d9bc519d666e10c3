/*
 * Searches, lists and copies properties through type tables that each link to a parent's. Assign
 * walks the merged list from All, while ResolvePropertyPath calls Find once per path segment. Find
 * and All return pointers into the tables, so a table must outlive them.
 */
#include "scene/Property.h"

namespace scene {

TTypeInfo::TTypeInfo(std::string name, const TTypeInfo* parent, std::vector<TPropInfo> props)
    : Name_(std::move(name)), Parent_(parent), Props_(std::move(props)) {}

const TPropInfo* TTypeInfo::Find(std::string_view name) const {
    for (const TTypeInfo* t = this; t; t = t->Parent_)
        for (const auto& p : t->Props_)
            if (p.Name == name) return &p;
    return nullptr;
}

// With inherited A, B and own B, C the result is A, own B, C.
std::vector<const TPropInfo*> TTypeInfo::All() const {
    std::vector<const TPropInfo*> out;
    if (Parent_) out = Parent_->All();
    for (const auto& p : Props_) {
        // A redeclared property replaces the inherited one in place.
        bool replaced = false;
        for (auto& q : out)
            if (q->Name == p.Name) {
                q = &p;
                replaced = true;
            }
        if (!replaced) out.push_back(&p);
    }
    return out;
}

// Types are compared by address, and a type counts as inheriting from itself.
bool TTypeInfo::InheritsFrom(const TTypeInfo& other) const {
    for (const TTypeInfo* t = this; t; t = t->Parent_)
        if (t == &other) return true;
    return false;
}

void TPersistent::Assign(const TPersistent& src) {
    auto& self = *this;
    auto& from = const_cast<TPersistent&>(src);
    // The source's type picks the accessors, which cast unchecked, so this object must be of that
    // type or derived from it.
    for (const TPropInfo* p : src.TypeInfo().All()) {
        if (!p->Copied) continue;
        if (p->Kind == TPropKind::Object) {
            TPersistent* to = p->GetObject(self);
            TPersistent* fromObj = p->GetObject(from);
            if (to && fromObj) to->Assign(*fromObj);
        } else if (p->Set && p->Get) {
            p->Set(self, p->Get(src));
        }
    }
}

TPropRef ResolvePropertyPath(TPersistent& root, std::string_view path) {
    TPersistent* obj = &root;
    while (true) {
        const auto dot = path.find('.');
        const std::string_view segment = path.substr(0, dot);
        const TPropInfo* info = obj->TypeInfo().Find(segment);
        if (!info) return {};
        if (dot == std::string_view::npos) return {obj, info};
        if (info->Kind != TPropKind::Object) return {};
        obj = info->GetObject(*obj);
        if (!obj) return {};
        // For "Position.Y" the first pass leaves "Y", which has no dot and so ends the next one.
        path.remove_prefix(dot + 1);
    }
}

}  // namespace scene
