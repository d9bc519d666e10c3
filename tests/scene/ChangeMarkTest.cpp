// Marks of visible changes: which object a setter marks, with what, how often, and how the
// form hands the marks over.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"
#include "support/SceneBuilder.h"

namespace scene {

// Readable failures: "strip: Geometry|Paint".
void PrintTo(const TChangeMark& m, std::ostream* os) {
    static const std::pair<TChange, const char*> names[] = {{TChange::Geometry, "Geometry"},
                                                            {TChange::Paint, "Paint"},
                                                            {TChange::Text, "Text"},
                                                            {TChange::Opacity, "Opacity"},
                                                            {TChange::Visibility, "Visibility"},
                                                            {TChange::Children, "Children"}};
    *os << (m.Object ? m.Object->Name() : "null") << ":";
    const char* sep = " ";
    for (const auto& [kind, name] : names)
        if (HasAny(m.What, kind)) {
            *os << sep << name;
            sep = "|";
        }
}

}  // namespace scene

using namespace scene;

namespace {

// Marks given by the names of the objects, in the order of their first change.
using TNamedMarks = std::vector<std::pair<const char*, TChange>>;

// A small form: a panel with a strip aligned to its top, a dot placed by hand and a spare, a
// bar along the form's bottom, a rectangle, a pie, two labels and a button. Loading marks a
// great deal; the marks are taken once it stands.
struct Scene {
    TForm form;
    TRectangle* panel = Add<TRectangle>(form, "panel");
    TRectangle* strip = Add<TRectangle>(*panel, "strip");
    TCircle* dot = Add<TCircle>(*panel, "dot");
    TRectangle* bar = Add<TRectangle>(form, "bar");
    TRectangle* rect = Add<TRectangle>(form, "rect");
    TPie* pie = Add<TPie>(form, "pie");
    TLabel* label = Add<TLabel>(form, "label");
    TLabel* sized = Add<TLabel>(form, "sized");
    TButton* button = Add<TButton>(form, "button");
    // Not owned by the form, so that a case can destroy it.
    std::unique_ptr<TRectangle> spare = std::make_unique<TRectangle>();

    Scene() {
        form.SetName("form");
        form.SetClientSize(400, 300);
        panel->SetSize(100, 80);
        strip->SetAlign(TAlignLayout::Top);
        dot->Position().SetPoint({20, 40});
        bar->SetAlign(TAlignLayout::Bottom);
        // Its own font size, and its height following it.
        sized->SetStyledSettings(0);
        sized->SetAutoSize(true);
        spare->SetName("spare");
        panel->AddObject(spare.get());
        form.TakeMarks();
    }

    TObject& Find(std::string_view name) {
        if (name == "form") return form;
        if (name == "spare") return *spare;
        return *form.FindComponent(name);
    }

    std::vector<TChangeMark> Marks(const TNamedMarks& named) {
        std::vector<TChangeMark> marks;
        for (const auto& [name, what] : named) marks.push_back({&Find(name), what});
        return marks;
    }

    template <class T>
    T* Add(TObject& parent, const char* name) {
        return support::Add<T>(form, &parent, name);
    }
};

TEST(ChangeMarks, EachPropertySetByNameMarksWhatItChanges) {
    using C = TChange;
    struct Case {
        const char* object;
        const char* path;
        TValue value;
        TNamedMarks expected;
    };
    const Case cases[] = {
        {"rect", "Position.X", 12.0f, {{"rect", C::Geometry}}},
        {"rect", "Size.Width", 70.0f, {{"rect", C::Geometry}}},
        {"rect", "Height", 30.0f, {{"rect", C::Geometry}}},
        {"rect", "Scale.Y", 2.0f, {{"rect", C::Geometry}}},
        {"rect", "RotationAngle", 30.0f, {{"rect", C::Geometry}}},
        {"rect", "RotationCenter.X", 0.0f, {{"rect", C::Geometry}}},
        {"rect", "Opacity", 0.5f, {{"rect", C::Opacity}}},
        {"rect", "Visible", false, {{"rect", C::Visibility}}},
        {"rect", "Fill.Color", TAlphaColor{0xFF123456}, {{"rect", C::Paint}}},
        {"rect", "Fill.Kind", TEnumValue{2}, {{"rect", C::Paint}}},
        {"rect", "Fill.Gradient.StopPosition.X", 1.0f, {{"rect", C::Paint}}},
        {"rect", "Fill.Gradient.Style", TEnumValue{1}, {{"rect", C::Paint}}},
        {"rect", "Stroke.Thickness", 3.0f, {{"rect", C::Paint}}},
        {"rect", "Stroke.Kind", TEnumValue{0}, {{"rect", C::Paint}}},
        {"pie", "EndAngle", 45.0f, {{"pie", C::Paint}}},
        {"label", "Text", std::string("Score: 3"), {{"label", C::Text}}},
        {"label", "TextSettings.Font.Size", 20.0f, {{"label", C::Text}}},
        {"label", "TextSettings.Font.Family", std::string("Serif"), {{"label", C::Text}}},
        {"label", "TextSettings.FontColor", TAlphaColor{0xFFFF0000}, {{"label", C::Text}}},
        {"label", "TextSettings.HorzAlign", TEnumValue{0}, {{"label", C::Text}}},
        {"label", "StyledSettings", TSetValue{0}, {{"label", C::Text}}},
        {"button", "Text", std::string("Go"), {{"button", C::Text}}},
        // A label whose height follows its font: the text, and then its height.
        {"sized", "TextSettings.Font.Size", 20.0f, {{"sized", C::Text | C::Geometry}}},
        // A parent that moves carries its children along: only it is marked.
        {"panel", "Position.X", 50.0f, {{"panel", C::Geometry}}},
        // A parent that grows moves its aligned children, and not the others.
        {"panel", "Width", 150.0f, {{"panel", C::Geometry}, {"strip", C::Geometry}}},
        {"panel", "Padding.Top", 5.0f, {{"strip", C::Geometry}}},
        {"strip", "Margins.Left", 4.0f, {{"strip", C::Geometry}}},
        {"dot", "Align", TEnumValue{5}, {{"dot", C::Geometry}}},
        {"form", "ClientHeight", std::int32_t{200}, {{"form", C::Geometry}, {"bar", C::Geometry}}},
        // What the frame does not show marks nothing, and neither does a value unchanged.
        {"rect", "HitTest", false, {}},
        {"rect", "Enabled", false, {}},
        {"rect", "Tag", std::int32_t{4}, {}},
        {"rect", "Name", std::string("other"), {}},
        {"rect", "Position.X", 0.0f, {}},
        {"form", "Caption", std::string("Plumwick"), {}},
    };
    for (const Case& c : cases) {
        Scene s;
        SCOPED_TRACE(std::string(c.object) + "." + c.path);
        ResolvePropertyPath(s.Find(c.object), c.path).Set(c.value);
        EXPECT_EQ(s.form.TakeMarks(), s.Marks(c.expected));
    }
}

TEST(ChangeMarks, ABurstOfChangesIsOneMarkAndTakingEmptiesTheSet) {
    Scene s;
    s.rect->Position().SetX(5);
    s.pie->SetEndAngle(10);
    s.rect->Position().SetY(6);
    s.rect->Fill().SetColor(0xFF00FF00);
    s.rect->SetRotationAngle(15);
    s.rect->SetOpacity(0.25f);
    s.pie->SetEndAngle(20);
    EXPECT_EQ(s.rect->Marked(), TChange::Geometry | TChange::Paint | TChange::Opacity);

    const std::vector<TChangeMark> first = s.form.TakeMarks();
    EXPECT_EQ(first, (std::vector<TChangeMark>{
                         {s.rect, TChange::Geometry | TChange::Paint | TChange::Opacity},
                         {s.pie, TChange::Paint}}));
    EXPECT_EQ(s.rect->Marked(), TChange::None);
    EXPECT_EQ(s.pie->Marked(), TChange::None);
    EXPECT_TRUE(s.form.TakeMarks().empty());

    // After a take a change is marked anew, with only what changed since.
    s.pie->SetEndAngle(30);
    s.rect->SetVisible(false);
    EXPECT_EQ(s.form.TakeMarks(),
              (std::vector<TChangeMark>{{s.pie, TChange::Paint}, {s.rect, TChange::Visibility}}));
}

TEST(ChangeMarks, ChildrenAddedRemovedOrReorderedMarkTheirParent) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        TNamedMarks expected;
    };
    constexpr TChange Children = TChange::Children;
    const Case cases[] = {
        {"added", [](Scene& s) { s.Add<TRectangle>(*s.panel, "added"); }, {{"panel", Children}}},
        {"removed", [](Scene& s) { s.panel->RemoveObject(s.dot); }, {{"panel", Children}}},
        {"brought to the front", [](Scene& s) { s.strip->BringToFront(); }, {{"panel", Children}}},
        {"already in front", [](Scene& s) { s.spare->BringToFront(); }, {}},
        {"moved to another parent",
         [](Scene& s) { s.rect->AddObject(s.dot); },
         {{"panel", Children}, {"rect", Children}}},
        {"destroyed", [](Scene& s) { s.spare.reset(); }, {{"panel", Children}}},
        // What leaves the tree takes its own marks, and those below it, along.
        {"changed, then removed",
         [](Scene& s) {
             s.strip->SetOpacity(0.5f);
             s.dot->Fill().SetColor(0xFF0000FF);
             s.form.RemoveObject(s.panel);
         },
         {{"form", Children}}},
        {"changed, then destroyed",
         [](Scene& s) {
             s.spare->Position().SetX(1);
             s.rect->Position().SetX(1);
             s.spare.reset();
         },
         {{"rect", TChange::Geometry}, {"panel", Children}}},
    };
    for (const Case& c : cases) {
        Scene s;
        SCOPED_TRACE(c.what);
        c.change(s);
        EXPECT_EQ(s.form.TakeMarks(), s.Marks(c.expected));
        EXPECT_EQ(s.strip->Marked(), TChange::None);
    }
}

TEST(ChangeMarks, OnlyObjectsInAFormAreMarked) {
    Scene s;
    TRectangle loose;
    TRectangle inner;
    loose.AddObject(&inner);
    loose.Position().SetX(3);
    inner.Fill().SetColor(0xFF00FF00);
    EXPECT_EQ(loose.Marked(), TChange::None);
    EXPECT_EQ(inner.Marked(), TChange::None);

    // Brought in, it is news to its parent: what it holds is all new to the frame.
    s.panel->AddObject(&loose);
    EXPECT_EQ(s.form.TakeMarks(), (std::vector<TChangeMark>{{s.panel, TChange::Children}}));
    inner.SetOpacity(0.5f);
    EXPECT_EQ(s.form.TakeMarks(), (std::vector<TChangeMark>{{&inner, TChange::Opacity}}));

    // A form that goes first lets go of the marks of what it does not own.
    auto form = std::make_unique<TForm>();
    form->AddObject(&loose);
    inner.SetOpacity(1);
    form.reset();
    EXPECT_EQ(inner.Marked(), TChange::None);
    s.panel->AddObject(&loose);
    s.form.TakeMarks();
    inner.SetOpacity(0.5f);
    EXPECT_EQ(s.form.TakeMarks(), (std::vector<TChangeMark>{{&inner, TChange::Opacity}}));
    s.panel->RemoveObject(&loose);
}

}  // namespace
