/*
 * Feeds layout text to ReadLayout and checks the form that results: its tree, values, bound events
 * and, for text it refuses, the line and message of the ELayoutError. A layout builds the
 * components of a fresh form, while a view changes components that are already there, so the view
 * tests first read kSample in Layout mode and then the view into the same form. Tables of broken
 * texts go through ReadError, which turns the exception into a value to inspect. Snapshot flattens
 * a form into a map from path to value, so that two states can be compared whole.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scene/ClassRegistry.h"
#include "scene/Form.h"
#include "scene/LayoutReader.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

using namespace scene;

namespace {

// The root class of the sample layouts. Its published handlers leave a trace in Clicks and
// Presses, so a test can call a bound event and see that it reached this very form.
class TSampleForm : public TForm {
public:
    TSampleForm() {
        // The name given here is what a layout writes after OnClick. The lambda keeps this, so a
        // bound event may be called only while the form lives.
        PublishMethod("GoClick",
                      TNotifyEvent([this](TObject* sender) { Clicks.push_back(sender); }));
        // Published with the mouse signature, so it fits OnMouseDown but not OnClick; the broken
        // layouts use that mismatch to get "wrong signature".
        PublishMethod("BoardMouseDown", TMouseEvent([this](TObject*, TMouseButton, TShiftState,
                                                           float, float) { ++Presses; }));
    }
    static const TTypeInfo& StaticTypeInfo() {
        // The root line of a layout must give this name. A view gives it with an underscore and a
        // suffix, as in TSampleForm_Phone. The empty list means that the class adds no properties
        // to those of TForm.
        static const TTypeInfo info("TSampleForm", &TForm::StaticTypeInfo(), {});
        return info;
    }
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // Holds the senders in call order, not just a count, so a test can tell which control was
    // passed. The pointers are not owned.
    std::vector<TObject*> Clicks;
    int Presses = 0;
};

// Notes where it stands at the moment the reader applies its setting.
class TProbe : public TLayout {
public:
    static const TTypeInfo& StaticTypeInfo() {
        // The property exists so that the reader has a setter to call; that call is the moment
        // being observed. The local static is built once, on first use.
        static const TTypeInfo info(
            "TProbe", &TLayout::StaticTypeInfo(),
            {props::Float<TProbe>("Probe", &TProbe::Probe, &TProbe::SetProbe)});
        return info;
    }
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
    float Probe() const { return 0; }
    // Drops the value and records the surroundings instead. Each call overwrites the last record,
    // so a layout should set Probe once for each object.
    void SetProbe(float) {
        ParentAtSet = Parent();
        OwnerAtSet = Owner();
        NameAtSet = Name();
    }

    // Null until SetProbe runs, so a probe whose setting was never applied fails the comparison
    // with its expected parent.
    TObject* ParentAtSet = nullptr;
    TObject* OwnerAtSet = nullptr;
    std::string NameAtSet;
};

const char* const kSample = R"(object Sample: TSampleForm
  Caption = 'It''s a test'
  ClientWidth = 300
  ClientHeight = 200
  FormFactor.Devices = [Desktop, Tablet]
  object Sky: TRectangle
    Align = Client
    Fill.Kind = Gradient
    Fill.Gradient.Style = Radial
    Fill.Gradient.StopPosition.X = 0.499999970197677600
    Fill.Gradient.Points = <
      item
        Color = xFF428EA6
        Offset = 0.003105590119957924
      end
      item
        Color = claWhite
        Offset = 1.000000000000000000
      end>
    Stroke.Kind = None
    object Sun: TCircle
      Position.X = -217.000000000000000000
      Position.Y = 12
      HitTest = False
    end
    object Wing: TPie
      EndAngle = 45.5
      Scale.X = 0.300000011920929000
    end
  end
  object Board: TLayout
    Margins.Top = 10
    TabOrder = 2
    OnMouseDown = BoardMouseDown
    object Score: TLabel
      Text = 'Score'#10'line two,'#32 +
        'continued'
      StyledSettings = [Family, FontColor]
      TextSettings.HorzAlign = Trailing
      TextSettings.Font.Size = 25
    end
    object Go: TButton
      Tag = -3
      Size.Width = 120.000000000000000000
      Size.Height = 120.000000000000000000
      Size.PlatformDefault = False
      OnClick = GoClick
    end
  end
end
)";

// Returns null after recording a failure, because gtest's ASSERT macros cannot be used in a
// function that returns a value. Callers must check the pointer before using it. An unknown name
// fails both expectations, since dynamic_cast of null gives null.
template <class T>
T* Find(TForm& form, const char* name) {
    TObject* o = form.FindComponent(name);
    EXPECT_NE(o, nullptr) << name;
    auto* t = dynamic_cast<T*>(o);
    EXPECT_NE(t, nullptr) << name << " is a " << (o ? o->ClassName() : "nothing");
    return t;
}

// Keeps the order of the child list, so comparing the result checks the order as well as the
// membership.
std::vector<std::string> ChildNames(const TObject& o) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < o.ChildrenCount(); ++i) names.push_back(o.Children(i)->Name());
    return names;
}

// Gives a copy of the error, or nothing when the text was accepted. Exceptions of other types pass
// through and fail the test. The form may be partly filled after an error.
std::optional<ELayoutError> ReadError(TForm& form, const std::string& text, TReadMode mode) {
    try {
        ReadLayout(form, text, "case.fmx", mode);
    } catch (const ELayoutError& e) {
        return e;
    }
    return std::nullopt;
}

// Every published value of the form and its components, and every child list, by path.
using TSnapshot = std::map<std::string, TValue>;

// Walks nested objects depth first and adds each one's name and a dot to the prefix, so the width
// inside Go's Size ends up under "Go.Size.Width". Object properties get no entry of their own,
// only their leaves do.
void SnapshotProperties(TPersistent& o, const std::string& prefix, TSnapshot& out) {
    for (const TPropInfo* p : o.TypeInfo().All()) {
        if (p->Kind == TPropKind::Object)
            SnapshotProperties(*p->GetObject(o), prefix + p->Name + ".", out);
        else
            out[prefix + p->Name] = p->Get(o);
    }
}

// Component names serve as key prefixes, so they must be unique and not empty, or entries would
// overwrite each other.
TSnapshot Snapshot(TForm& form) {
    TSnapshot s;
    auto add = [&](TObject& o, const std::string& name) {
        SnapshotProperties(o, name + ".", s);
        // The child list becomes one string in list order, "Sun Wing " for Sky, so a moved, added
        // or lost child shows up as a changed value.
        std::string children;
        for (const auto& c : ChildNames(o)) children += c + " ";
        // Names the string alternative outright instead of leaving the choice to a conversion.
        s[name + ".(children)"] = TValue(std::in_place_type<std::string>, children);
    };
    // The form is not among its own components, so it is added separately, under a key that no
    // component name in a layout can match.
    add(form, "(form)");
    for (std::size_t i = 0; i < form.ComponentCount(); ++i)
        add(*form.Component(i), form.Component(i)->Name());
    return s;
}

}  // namespace

TEST(LayoutReader, ReadsObjectsInStoredOrderWithEveryKindOfValue) {
    TSampleForm form;
    ReadLayout(form, kSample, "sample.fmx", TReadMode::Layout);

    EXPECT_EQ(form.Name(), "Sample");
    EXPECT_EQ(form.Caption(), "It's a test");
    EXPECT_EQ(form.ClientWidth(), 300);
    // Desktop and Tablet set bits 0 and 2; bit 1 stays clear because the layout does not list its
    // device.
    EXPECT_EQ(form.FormFactor().Devices(), 0b101u);

    EXPECT_EQ(ChildNames(form), (std::vector<std::string>{"Sky", "Board"}));
    auto* sky = Find<TRectangle>(form, "Sky");
    auto* board = Find<TLayout>(form, "Board");
    auto* sun = Find<TCircle>(form, "Sun");
    auto* wing = Find<TPie>(form, "Wing");
    auto* score = Find<TLabel>(form, "Score");
    auto* go = Find<TButton>(form, "Go");
    // The lines below dereference all six pointers, so the test must stop here if one is null.
    ASSERT_TRUE(sky && board && sun && wing && score && go);
    // The form owns the nested objects too: two direct children and four grandchildren make 6,
    // although its child list holds just Sky and Board.
    EXPECT_EQ(form.ComponentCount(), 6u);
    EXPECT_EQ(ChildNames(*sky), (std::vector<std::string>{"Sun", "Wing"}));
    EXPECT_EQ(ChildNames(*board), (std::vector<std::string>{"Score", "Go"}));
    EXPECT_EQ(sun->Parent(), sky);
    EXPECT_EQ(go->Parent(), board);
    EXPECT_EQ(go->Owner(), &form);

    EXPECT_EQ(sky->Align(), TAlignLayout::Client);
    EXPECT_EQ(sky->Fill().Kind(), TBrushKind::Gradient);
    EXPECT_EQ(sky->Fill().Gradient().Style(), TGradientStyle::Radial);
    // Compared exactly, not within a tolerance. The stored decimal is the float just below 0.5,
    // that is 0.5 - 2^-25, and reading it must give back that same float.
    EXPECT_EQ(sky->Fill().Gradient().StopPosition().X(), 0.49999997f);
    EXPECT_EQ(sky->Fill().Gradient().Points(),
              (std::vector<TGradientPoint>{{0xFF428EA6, 0.0031055901f}, {TAlphaColors::White, 1}}));
    EXPECT_EQ(sky->Stroke().Kind(), TBrushKind::None);

    EXPECT_EQ(sun->Position().Point(), (TPointF{-217, 12}));
    EXPECT_FALSE(sun->HitTest());
    EXPECT_EQ(wing->EndAngle(), 45.5f);
    EXPECT_EQ(wing->Scale().X(), 0.3f);

    EXPECT_EQ(board->Margins().Top(), 10);
    EXPECT_EQ(board->TabOrder(), 2);
    // Joins 'Score', character 10, 'line two,', character 32 and, after the '+', the quoted run on
    // the next line. The space before "continued" comes from #32 alone.
    EXPECT_EQ(score->Text(), "Score\nline two, continued");
    EXPECT_EQ(score->StyledSettings(), TStyledSetting::Family | TStyledSetting::FontColor);
    EXPECT_EQ(score->TextSettings().HorzAlign(), TTextAlign::Trailing);
    EXPECT_EQ(score->TextSettings().Font().Size(), 25);
    EXPECT_EQ(go->Tag(), -3);
    // The layout sets Size.Width, not Width; both reach the same stored size.
    EXPECT_EQ(go->Width(), 120);
    EXPECT_FALSE(go->Size().PlatformDefault());

    // Events are bound to the form's published handlers by name.
    EXPECT_EQ(go->OnClick.Name, "GoClick");
    ASSERT_TRUE(go->OnClick);
    // Calling the function shows that the name was resolved to this form's handler and not merely
    // stored.
    go->OnClick.Fn(go);
    EXPECT_EQ(form.Clicks, (std::vector<TObject*>{go}));
    ASSERT_TRUE(board->OnMouseDown);
    board->OnMouseDown.Fn(board, TMouseButton::mbLeft, 0, 1, 2);
    EXPECT_EQ(form.Presses, 1);
}

TEST(LayoutReader, ObjectIsOwnedNamedAndInItsParentBeforeItsSettings) {
    // Must come before the read: the reader makes objects by class name and refuses a name that is
    // not registered.
    TClassRegistry::Instance().Register<TProbe>();
    TSampleForm form;
    ReadLayout(form, R"(object F: TSampleForm
  object Box: TLayout
    object P: TProbe
      Probe = 1
    end
  end
end)",
               "probe.fmx", TReadMode::Layout);
    auto* probe = Find<TProbe>(form, "P");
    // Find has already reported a failure here, but the test must also stop before the null
    // pointer is used.
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->ParentAtSet, form.FindComponent("Box"));
    EXPECT_EQ(probe->OwnerAtSet, &form);
    EXPECT_EQ(probe->NameAtSet, "P");
}

TEST(LayoutReader, StringsJoinQuotedRunsCharacterCodesAndContinuations) {
    // Codes are decimal, or hexadecimal after '$': #$41 is 65, 'A', and #66 is 'B'. #228 is
    // U+00E4, stored as the bytes C3 A4. The pair 55357 and 56832 is D83D and DE00, which combine
    // to U+1F600, four bytes in UTF-8.
    const struct {
        const char* stored;
        const char* value;
    } cases[] = {
        {"''", ""},
        {"'It''s'", "It's"},
        {"'a'#10'b'", "a\nb"},
        {"#$41#66'c'", "ABc"},
        {"'x' +\n    'y' + #33", "xy!"},
        {"'\xC3\xA4'#228", "\xC3\xA4\xC3\xA4"},  // raw UTF-8 and a code for the same letter
        {"#55357#56832", "\xF0\x9F\x98\x80"},    // a surrogate pair is one character
    };
    for (const auto& c : cases) {
        TSampleForm form;
        ReadLayout(form, std::string("object F: TSampleForm\n  Caption = ") + c.stored + "\nend\n",
                   "strings.fmx", TReadMode::Layout);
        EXPECT_EQ(form.Caption(), c.value) << c.stored;
    }
}

TEST(LayoutReader, BrokenLayoutsNameTheLineAndTheFault) {
    // Wraps the lines of a form body: the body's first line is line 2.
    auto body = [](const std::string& lines) {
        return "object F: TSampleForm\n" + lines + "end\n";
    };
    const struct {
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"", 1, "expected 'object' at the start of a layout, not the end of the text"},
        {"object F: TOtherForm\nend\n", 1, "the layout is for class 'TOtherForm'"},
        {"inherited F: TSampleForm\nend\n", 1, "expected 'object' at the start of a layout"},
        {body("  object A: TNoSuchThing\n  end\n"), 2, "unknown class 'TNoSuchThing'"},
        {body("  Colour = claBlack\n"), 2, "'TSampleForm' has no property 'Colour'"},
        {body("  object A: TRectangle\n    Fill.Colour = claBlack\n  end\n"), 3,
         "'TRectangle' has no property 'Fill.Colour'"},
        {body("  object A: TRectangle\n    Fill.Color.Alpha = 1\n  end\n"), 3,
         "'Fill.Color' is not an object"},
        {body("  object A: TRectangle\n    Fill = claBlack\n  end\n"), 3, "'Fill' is an object"},
        {body("  object A: TLayout\n    Width = 12x\n  end\n"), 3, "bad number '12x'"},
        {body("  object A: TLayout\n    Width =\n      wide\n  end\n"), 4,
         "expected a number for 'Width', not 'wide'"},
        {body("  object A: TLayout\n    Width = 1e999\n  end\n"), 3, "out of range for 'Width'"},
        {body("  object A: TLayout\n    TabOrder = 1.5\n  end\n"), 3,
         "expected a whole number for 'TabOrder'"},
        {body("  Tag = 2147483648\n"), 2, "out of range for 'Tag'"},
        {body("  Tag = '5'\n"), 2, "expected a whole number for 'Tag', not a string"},
        {body("  object A: TLayout\n    Visible = Yes\n  end\n"), 3, "expected True or False"},
        {body("  object A: TRectangle\n    Fill.Color = claNoSuchColour\n  end\n"), 3,
         "bad colour 'claNoSuchColour'"},
        {body("  object A: TRectangle\n    Fill.Color = xFFGG0000\n  end\n"), 3, "bad colour"},
        {body("  object A: TLayout\n    Align = Middle\n  end\n"), 3,
         "unknown value 'Middle' for 'Align' (one of: None, Top"},
        {body("  object A: TLabel\n    StyledSettings = [Family, Colour]\n  end\n"), 3,
         "unknown value 'Colour' for 'StyledSettings'"},
        {body("  object A: TLabel\n    StyledSettings = [Family\n  end\n"), 4,
         "expected ',' or ']' in the set 'StyledSettings', not 'end'"},
        {body("  object A: TLabel\n    StyledSettings = Family\n  end\n"), 3, "expected '['"},
        {body("  Caption = 'abc\n"), 2, "unterminated string"},
        {body("  Caption = 'a' +\n    Width\n"), 3, "expected a string after '+'"},
        {body("  Caption = #1114112\n"), 2, "bad character code"},
        {body("  Caption = #56832\n"), 2, "unpaired surrogate"},
        {body("  object A: TButton\n    OnClick = NoSuchHandler\n  end\n"), 3,
         "OnClick: no handler named 'NoSuchHandler'"},
        {body("  object A: TButton\n    OnClick = BoardMouseDown\n  end\n"), 3, "wrong signature"},
        {body("  object A: TLayout\n  end\n  object A: TRectangle\n  end\n"), 4,
         "duplicate component name 'A'"},
        {body("  object A: TLayout\n  end\n  object B: TLayout\n    Name = 'A'\n  end\n"), 5,
         "'Name' is given on the object's line"},
        {body("  inherited A: TLayout\n  end\n"), 2, "'inherited' belongs in a view"},
        {body("  object A: TLayout\n    Width 5\n  end\n"), 3, "expected '=' after 'Width'"},
        {body("  object A: TLayout\n    Width = @\n  end\n"), 3, "unexpected character '@'"},
        {body("  object A TLayout\n  end\n"), 2, "expected ':' after 'A'"},
        {body("  object A.B: TLayout\n  end\n"), 2, "expected a name after 'object'"},
        {body("  = 5\n"), 2, "expected a setting, an object or 'end', not '='"},
        {body("  object A: TRectangle\n    Fill.Gradient.Points = <\n      item\n"
              "        Colour = claBlack\n      end>\n  end\n"),
         5, "'TGradientPoint' has no property 'Colour'"},
        {body("  object A: TRectangle\n    Fill.Gradient.Points = <\n      thing\n  end\n"), 4,
         "expected 'item' or '>'"},
        {"object F: TSampleForm\n  object A: TRectangle\n    Fill.Gradient.Points = <\n"
         "      item\n        Offset = 1\n",
         4, "missing 'end' of an item"},
        {body("  object A: TRectangle\n    Fill.Points = <>\n  end\n"), 3,
         "'Fill.Points' is not a collection"},
        {body("  object A: TRectangle\n    Fill.Gradient.Points = claBlack\n  end\n"), 3,
         "is a collection: expected '<'"},
        {"object F: TSampleForm\n  object A: TLayout\n    Width = 5\nend\n", 1,
         "missing 'end' of 'F' (the text ends on line 4)"},
        {body("  object A: TLayout\n  end\n  end\n"), 5, "unbalanced 'end'"},
        {body("") + "object G: TSampleForm\nend\n", 3,
         "unexpected 'object' after the end of the root object"},
    };
    for (const auto& c : cases) {
        // A fresh form for each case, so that whatever a failed read has already built cannot
        // cause, say, a duplicate name in the next one.
        TSampleForm form;
        const auto error = ReadError(form, c.text, TReadMode::Layout);
        // Stops at the first text that is accepted, since the lines below dereference the
        // optional.
        ASSERT_TRUE(error) << "accepted:\n" << c.text;
        EXPECT_EQ(error->Line(), c.line) << error->what();
        // A substring is enough, so a case may quote just the telling part of a long message, such
        // as the start of the list of allowed Align values.
        EXPECT_NE(error->Message().find(c.message), std::string::npos)
            << "expected '" << c.message << "' in: " << error->what();
    }
}

TEST(LayoutReader, ErrorTextCarriesSourceAndLine) {
    TSampleForm form;
    const auto error =
        ReadError(form, "object F: TSampleForm\n  Tag = x\nend\n", TReadMode::Layout);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Source(), "case.fmx");
    EXPECT_EQ(std::string(error->what()), "case.fmx:2: " + error->Message());
}

TEST(LayoutReader, ViewChangesOnlyTheSettingsItLists) {
    TSampleForm form;
    ReadLayout(form, kSample, "sample.fmx", TReadMode::Layout);
    const TSnapshot before = Snapshot(form);

    // Board is listed without settings because a view must nest objects as the form does, and Go
    // is reached through its parent. Size.Height is not listed and must stay 120.
    ReadLayout(form, R"(inherited Sample_Phone: TSampleForm_Phone
  inherited Board: TLayout
    inherited Go: TButton
      Size.Width = 90.000000000000000000
    end
  end
end
)",
               "sample_phone.fmx", TReadMode::View);

    const TSnapshot after = Snapshot(form);
    // Equal sizes, together with at() below throwing for a path that was not there before, show
    // that no path was added or lost. The changed paths come out in map order, so "Go.Size.Width"
    // precedes "Go.Width".
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::string> changed;
    for (const auto& [path, value] : after)
        if (!(before.at(path) == value)) changed.push_back(path);
    // Width and Size.Width are one setting published twice.
    EXPECT_EQ(changed, (std::vector<std::string>{"Go.Size.Width", "Go.Width"}));
    EXPECT_EQ(Find<TButton>(form, "Go")->Width(), 90);
}

TEST(LayoutReader, BrokenViewsNameTheLineAndTheFault) {
    // The root cases fix the class rule: the form's class name, then an underscore, then a suffix
    // that is not empty. The nesting cases fix the other one: Go exists, but naming it directly
    // under the form or under Sky fails because its parent is Board.
    const struct {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"object V: TSampleForm_Phone\nend\n", 1, "expected 'inherited' at the start of a view"},
        {"inherited V: TOtherForm_Phone\nend\n", 1, "the view is for class 'TOtherForm_Phone'"},
        {"inherited V: TSampleFormPhone\nend\n", 1, "the view is for class 'TSampleFormPhone'"},
        {"inherited V: TSampleForm_\nend\n", 1, "the view is for class 'TSampleForm_'"},
        {"inherited V: TSampleForm_Phone\n  inherited Nope: TLayout\n  end\nend\n", 2,
         "no component named 'Nope'"},
        {"inherited V: TSampleForm_Phone\n  inherited Board: TRectangle\n  end\nend\n", 2,
         "'Board' is a 'TLayout', not a 'TRectangle'"},
        {"inherited V: TSampleForm_Phone\n  inherited Go: TButton\n  end\nend\n", 2,
         "'Go' is not a child of the form"},
        {"inherited V: TSampleForm_Phone\n  inherited Sky: TRectangle\n    inherited Go: TButton\n"
         "    end\n  end\nend\n",
         3, "'Go' is not a child of 'Sky'"},
        {"inherited V: TSampleForm_Phone\n  inherited Board: TLayout\n    object Extra: TLayout\n"
         "    end\n  end\nend\n",
         3, "a view changes existing objects only"},
        {"inherited V: TSampleForm_Phone\n  inherited Board: TLayout\n    TabOrder = x\n"
         "  end\nend\n",
         3, "expected a whole number for 'TabOrder'"},
    };
    for (const auto& c : cases) {
        TSampleForm form;
        // The view needs objects to refer to. Without this read, the cases about nesting and class
        // would all end in "no component named".
        ReadLayout(form, kSample, "sample.fmx", TReadMode::Layout);
        const auto error = ReadError(form, c.text, TReadMode::View);
        ASSERT_TRUE(error) << "accepted:\n" << c.text;
        EXPECT_EQ(error->Line(), c.line) << error->what();
        EXPECT_NE(error->Message().find(c.message), std::string::npos)
            << "expected '" << c.message << "' in: " << error->what();
    }
}
