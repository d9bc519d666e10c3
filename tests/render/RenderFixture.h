// The fixture of the drawing tests on scenes built in code: a 320 x 240 form drawn at scale 1,
// 2 and a fractional scale, its probes given in units. One suite across the files that use it,
// instantiated once.
#pragma once

#include <gtest/gtest.h>

#include "render/ReferencePainter.h"
#include "render/RenderProbe.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "support/SceneBuilder.h"

namespace render_test {

using namespace scene;
using namespace render;

inline constexpr TAlphaColor Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;
inline constexpr TAlphaColor White = 0xFFFFFFFF, Black = 0xFF000000;

class Render : public ::testing::TestWithParam<double> {
protected:
    Render() { form.SetClientSize(320, 240); }

    template <class T>
    T* Add(TObject& parent, float x, float y, float w, float h) {
        return support::Add<T>(form, parent, x, y, w, h);
    }
    template <class T>
    T* AddShape(TObject& parent, float x, float y, float w, float h, TAlphaColor fill,
                bool stroke = false) {
        T* s = Add<T>(parent, x, y, w, h);
        s->Fill().SetColor(fill);
        if (!stroke) s->Stroke().SetKind(TBrushKind::None);
        return s;
    }

    double S() const { return GetParam(); }
    TSurfacePtr Draw() { return DrawForm(form, S()); }
    TAlphaColor At(const TSurfacePtr& img, double x, double y) {
        return probe::At(img.get(), S(), x, y);
    }
    probe::TInk Ink(const TSurfacePtr& img, double l, double t, double r, double b) {
        return probe::DarkInk(img.get(), S(), l, t, r, b);
    }

    TForm form;
};

}  // namespace render_test
