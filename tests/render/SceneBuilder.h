// Small scenes for the drawing tests: controls placed on a form that owns them.
#pragma once

#include <memory>

#include "scene/Form.h"

namespace builder {

// A new control of class T at (x, y) of `parent`, w × h units, owned by `form`.
template <class T>
T* Add(scene::TForm& form, scene::TFmxObject& parent, float x, float y, float w, float h) {
    T* o = form.Own(std::make_unique<T>());
    o->Position().SetPoint({x, y});
    o->SetSize(w, h);
    parent.AddObject(o);
    return o;
}

}  // namespace builder
