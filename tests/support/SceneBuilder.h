// Scenes built in code for the tests: an object made, owned and put in place in one call.
#pragma once

#include <memory>
#include <string>

#include "scene/Control.h"
#include "scene/Object.h"

namespace support {

// A new object of class T named `name`, owned by `owner` (which frees it) and added to the
// children of `parent`, unless that is null.
template <class T>
T* Add(scene::TObject& owner, scene::TObject* parent, const std::string& name = {}) {
    T* o = owner.Own(std::make_unique<T>());
    if (!name.empty()) o->SetName(name);
    if (parent) parent->AddObject(o);
    return o;
}

// A new control of class T at (x, y) of `parent`, w × h units, owned by `owner`; placed and
// sized before it joins the scene.
template <class T>
T* Add(scene::TObject& owner, scene::TObject& parent, float x, float y, float w, float h) {
    T* o = owner.Own(std::make_unique<T>());
    o->Position().SetPoint({x, y});
    o->SetSize(w, h);
    parent.AddObject(o);
    return o;
}

}  // namespace support
