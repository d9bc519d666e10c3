/*
 * Resolves dotted property names on live scene objects, then reads and writes through the
 * references that come back. ResolvePropertyPath walks from the object to a TPropRef, whose Info
 * describes the property and whose Get and Set carry its value as a TValue variant. Writes are
 * judged by their side effects: layout, clamping and the change marks the form gathers. TakeMarks
 * empties those marks, so the tests call it after setup and before the write they measure.
 */
#include <gtest/gtest.h>

#include <memory>

#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

using namespace scene;

TEST(Properties, DottedPathsReachObjectValuedProperties) {
    TRectangle r;
    struct Case {
        const char* path;
        TPropKind kind;
    };
    const Case cases[] = {
        {"Position.Y", TPropKind::Float},
        {"Size.Width", TPropKind::Float},
        {"Fill.Color", TPropKind::Color},
        {"Fill.Kind", TPropKind::Enumeration},
        {"Fill.Gradient.StartPosition.X", TPropKind::Float},
        {"Stroke.Thickness", TPropKind::Float},
        {"Visible", TPropKind::Boolean},
        {"Tag", TPropKind::Integer},
        {"Align", TPropKind::Enumeration},
        {"OnMouseDown", TPropKind::Event},
        {"Margins.Top", TPropKind::Float},
    };
    for (const auto& c : cases) {
        TPropRef ref = ResolvePropertyPath(r, c.path);
        // A failed lookup has to stop the test here, because the next line reads through ref.Info.
        ASSERT_TRUE(ref) << c.path;
        EXPECT_EQ(ref.Info->Kind, c.kind) << c.path;
    }
    // Unknown names fail at the first step or a later one, as does a path that goes on past a
    // plain value such as a colour. An empty part before or after a dot fails too.
    for (const char* missing : {"", "Position.Z", "Nope", "Fill.Color.X", "Position.", ".Y"})
        EXPECT_FALSE(ResolvePropertyPath(r, missing)) << missing;

    TLabel l;
    TPropRef style = ResolvePropertyPath(l, "StyledSettings");
    ASSERT_TRUE(style);
    EXPECT_EQ(style.Info->Kind, TPropKind::Set);
    EXPECT_EQ(style.Info->Names.size(), 5u);
    EXPECT_EQ(ResolvePropertyPath(l, "TextSettings.Font.Size").Info->Kind, TPropKind::Float);
    EXPECT_EQ(ResolvePropertyPath(l, "Text").Info->Kind, TPropKind::Text);
}

TEST(Properties, WritesGoThroughTheSettersWithTheirEffects) {
    TForm form;
    form.SetClientSize(400, 300);
    auto* column = form.Own(std::make_unique<TLayout>());
    column->SetAlign(TAlignLayout::Vertical);
    form.AddObject(column);
    auto* pipe = column->Own(std::make_unique<TRectangle>());
    pipe->SetAlign(TAlignLayout::Bottom);
    column->AddObject(pipe);

    form.TakeMarks();
    ResolvePropertyPath(*pipe, "Height").Set(TValue{120.0f});
    // The form is 300 high and the pipe is now 120, so its top lands at 300 - 120 = 180.
    EXPECT_FLOAT_EQ(pipe->Position().Y(), 180);  // the column placed it again at its bottom
    EXPECT_TRUE(form.HasMarks());                // and the scene knows a frame is due

    // A negative height is stored as 0, not rejected.
    ResolvePropertyPath(*pipe, "Height").Set(TValue{-3.0f});
    EXPECT_FLOAT_EQ(pipe->Height(), 0);

    ResolvePropertyPath(*pipe, "Position.Y").Set(TValue{7.5f});
    EXPECT_FLOAT_EQ(std::get<float>(ResolvePropertyPath(*pipe, "Position.Y").Get()), 7.5f);

    // An unchanged value notifies nothing.
    form.TakeMarks();
    ResolvePropertyPath(*pipe, "Position.Y").Set(TValue{7.5f});
    EXPECT_FALSE(form.HasMarks());
}

TEST(Properties, FillColorOfAGradientReplacesOnlyItsFirstPoint) {
    TRectangle r;
    r.Fill().SetKind(TBrushKind::Gradient);
    r.Fill().Gradient().SetPoints({{0xFF428EA6, 0.0031f}, {0xFF6FEED3, 0.99f}});
    TForm form;
    form.AddObject(&r);
    form.TakeMarks();
    ResolvePropertyPath(r, "Fill.Color").Set(TValue{TAlphaColor{0xFF428EA6}});
    EXPECT_FALSE(form.HasMarks());  // the same colour: nothing changes
    ResolvePropertyPath(r, "Fill.Color").Set(TValue{TAlphaColor{0xFFFFA500}});
    // The whole list is compared, so a second mark, or one of another kind, would fail as well.
    EXPECT_EQ(form.TakeMarks(), (std::vector<TChangeMark>{{&r, TChange::Paint}}));
    EXPECT_EQ(r.Fill().Kind(), TBrushKind::Gradient);
    EXPECT_EQ(r.Fill().Gradient().Points()[0].Color, 0xFFFFA500u);
    EXPECT_EQ(r.Fill().Gradient().Points()[1].Color, 0xFF6FEED3u);
    EXPECT_EQ(std::get<TAlphaColor>(ResolvePropertyPath(r, "Fill.Color").Get()), 0xFFFFA500u);
    // The rectangle is a local that was never passed to Own, so it is detached before both objects
    // leave scope.
    form.RemoveObject(&r);
}

TEST(Properties, EventsBindByNameToTheFormsHandlers) {
    struct Form : TForm {
        int taps = 0;
        Form() {
            // Publishing makes the handler findable by the string that an event property stores.
            // The lambda counts on this form, so taps shows which instance was reached.
            PublishMethod("Tap", TMouseEvent([this](TObject*, TMouseButton, TShiftState, float,
                                                    float) { ++taps; }));
            PublishMethod("Created", TNotifyEvent([](TObject*) {}));
        }
    } form;
    auto* world = form.Own(std::make_unique<TLayout>());
    TPropRef ev = ResolvePropertyPath(*world, "OnMouseDown");
    ev.Set(TEventValue{"Tap"});
    EXPECT_EQ(std::get<TEventValue>(ev.Get()).Handler, "Tap");
    world->MouseDown(TMouseButton::mbMiddle, 0, 1, 1);
    EXPECT_EQ(form.taps, 1);

    // A copy keeps the binding: it is owned, and so finds the handler, before it is filled.
    auto* copy = dynamic_cast<TLayout*>(world->Clone(form));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->OnMouseDown.Name, "Tap");
    // The copy's press reaches the same form's counter, taking it from 1 to 2.
    copy->MouseDown(TMouseButton::mbLeft, 0, 1, 1);
    EXPECT_EQ(form.taps, 2);

    // A name that was never published throws instead of leaving the event silently unbound.
    EXPECT_THROW(ev.Set(TEventValue{"Missing"}), EPropertyError);
    EXPECT_THROW(ev.Set(TEventValue{"Created"}), EPropertyError);  // wrong signature
}
