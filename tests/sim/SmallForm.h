// A small form built in code for the simulator's tests, with one object of each kind the dump
// shows, a play field that logs its presses and a button that starts an animation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/ColorAnimation.h"
#include "anim/FloatAnimation.h"
#include "anim/Registration.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"
#include "sim/Simulator.h"
#include "support/SceneBuilder.h"

namespace simtest {

// What the small form saw, kept outside it so that tests can read it after the form is freed.
struct TSmallFormLog {
    std::vector<std::string> Presses;  // "left 10 20", local coordinates of the field
    int Clicks = 0;
    bool Freed = false;
};

// The form's objects, in child-list order:
//   Sky (TRectangle, aligned to the client area)
//     Flash (TColorAnimation)
//   Field (TLayout at (20, 30), 200 × 100, hit-testable; logs presses)
//     Wing (TPie)
//       Beat (TFloatAnimation of EndAngle, 0.1 s, started by the button)
//     Pipe (TRectangle with a two-point gradient)
//   Caption (TLabel at (0, 380) with a text full of characters that JSON must escape)
//   Go (TButton at (300, 300), 90 × 90; counts clicks and starts Beat)
class TSmallForm : public scene::TForm {
public:
    explicit TSmallForm(TSmallFormLog& log) : Log(log) {
        anim::RegisterAnimationClasses();
        SetName("SmallForm");
        SetCaption("Small \"form\"");
        SetClientSize(400, 420);

        Sky = Add<scene::TRectangle>(*this, "Sky");
        Sky->SetAlign(scene::TAlignLayout::Client);
        Sky->Fill().SetColor(0xFF112233);
        Sky->SetTag(-7);
        Sky->SetTagFloat(0.1f);
        Flash = Add<anim::TColorAnimation>(*Sky, "Flash");
        Flash->SetPropertyName("Fill.Color");
        Flash->SetStartValue(0xFF000000);
        Flash->SetStopValue(0x80E0E0E0);

        Field = Add<scene::TLayout>(*this, "Field");
        Field->Position().SetPoint({20.5f, 30});
        Field->SetSize(200, 100);
        Field->SetHitTest(true);
        Field->OnMouseDown.Fn = [this](scene::TObject*, scene::TMouseButton b, scene::TShiftState,
                                       float x, float y) {
            static const char* kNames[] = {"left", "right", "middle"};
            Log.Presses.push_back(std::string(kNames[static_cast<int>(b)]) + " " +
                                  std::to_string(static_cast<int>(x)) + " " +
                                  std::to_string(static_cast<int>(y)));
        };
        Wing = Add<scene::TPie>(*Field, "Wing");
        Wing->Position().SetPoint({150, 50});
        Wing->SetSize(40, 40);
        Wing->SetHitTest(false);
        Wing->SetStartAngle(1.0f / 3.0f);
        Wing->SetEndAngle(90);
        Beat = Add<anim::TFloatAnimation>(*Wing, "Beat");
        Beat->SetPropertyName("EndAngle");
        Beat->SetStartValue(0);
        Beat->SetStopValue(123456792.0f);
        Beat->SetDuration(0.1f);
        Pipe = Add<scene::TRectangle>(*Field, "Pipe");
        Pipe->SetSize(10, 100);
        Pipe->SetRotationAngle(90);
        Pipe->Fill().SetKind(scene::TBrushKind::Gradient);
        Pipe->Fill().Gradient().SetPoints({{0xFF428EA6, 0}, {0xFF6FEED3, 1}});
        Pipe->SetHitTest(false);

        Caption = Add<scene::TLabel>(*this, "Caption");
        Caption->Position().SetPoint({0, 380});
        Caption->SetText(kEscapedText);

        Go = Add<scene::TButton>(*this, "Go");
        Go->Position().SetPoint({300, 300});
        Go->SetSize(90, 90);
        Go->OnClick.Fn = [this](scene::TObject*) {
            ++Log.Clicks;
            Beat->Start();
        };
    }
    ~TSmallForm() override { Log.Freed = true; }

    // Quotes, a backslash, a line feed, a tab, a control character and UTF-8.
    static constexpr const char* kEscapedText = "say \"hi\"\\\nnext\tline\x01 \xC3\xA4";

    TSmallFormLog& Log;
    scene::TRectangle* Sky;
    anim::TColorAnimation* Flash;
    scene::TLayout* Field;
    scene::TPie* Wing;
    anim::TFloatAnimation* Beat;
    scene::TRectangle* Pipe;
    scene::TLabel* Caption;
    scene::TButton* Go;

private:
    template <class T>
    T* Add(scene::TObject& parent, const std::string& name) {
        return support::Add<T>(*this, &parent, name);
    }
};

// A game that plays the small form, with a fixed course seed.
inline binding::TGameBinding SmallGame(TSmallFormLog& log, std::uint32_t seed = 4242) {
    binding::TGameBinding game;
    game.MakeForm = [&log](binding::TCueSink) -> std::unique_ptr<scene::TForm> {
        return std::make_unique<TSmallForm>(log);
    };
    game.CourseSeed = [seed] { return seed; };
    return game;
}

}  // namespace simtest
