// The game: one form whose scene comes from its stored layout. The score, the best score, the
// last gap value, each column's scored flag and the in-play flag live in Tag, TagFloat and
// HitTest of the scene objects named below; the form itself keeps only when the result was
// shown, for the keyboard.
#pragma once

#include <cstdint>
#include <string>

#include "anim/ColorAnimation.h"
#include "anim/FloatAnimation.h"
#include "binding/GameBinding.h"
#include "game/Cues.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

namespace PlumwickUnit1 {

// The whole state of the course generator. Reset seeds it with 0 at the start of every game,
// so every game shows the same course.
extern std::uint32_t CourseSeed;

// One draw: advances CourseSeed (times 134775813 plus 1, modulo 2^32) and returns the new state
// divided by 2^32, an exact multiple of 2^-32 in [0, 1).
double CourseRandom();

class TPlumwickForm : public scene::TForm {
public:
    // Columns on the course: the template and its clones.
    static constexpr std::int32_t ColumnCount = 15;
    // Free space between the right edge of a column and the left edge of the next.
    static constexpr float ColumnSpacing = 230.0f;

    TPlumwickForm();
    static const scene::TTypeInfo& StaticTypeInfo();
    const scene::TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // Prepares a game: seeds the generator, lays the course out from the play field's right
    // edge with fresh gaps, centres the bird, clears the score and writes both labels. Starts
    // and stops no animation.
    void Reset();
    // Gives the column `aMaster` (top pipe as child 0, bottom pipe as child 1) a new gap drawn
    // near the last one, and clears its scored flag. Does not move it.
    void WayMaker(scene::TLayout& aMaster);
    // Ends a game: no more taps, the result on the button, the best score updated.
    void GameOver();

    // `child` of the play field as a column of the course (its top pipe as child 0, its
    // bottom pipe as child 1), or nullptr for the bird.
    scene::TLayout* Column(scene::TObject* child) const;
    // The score label's text for `score`.
    static std::string ScoreText(std::int32_t score);

    // Handlers, bound by name from the stored layout.
    void FormCreate(scene::TObject* Sender);
    // A tap. Every button, position and modifier is the same tap.
    void LayoutWorldMouseDown(scene::TObject* Sender, scene::TMouseButton Button,
                              scene::TShiftState Shift, float X, float Y);
    // The frame tick: runs once for every processed step of the wing-beat.
    void FloatAnimationFlugelShlagProcess(scene::TObject* Sender);
    void FloatAnimationFliegenFinish(scene::TObject* Sender);
    void StartButton1Click(scene::TObject* Sender);
    // A key that no focused control used: Space and Up are a tap on the play field, exactly as
    // a press of a mouse button there. Enter and Space click the shown result once it has
    // stood ResultKeyDelay on the game's clock, so that keys mashed through a crash do not
    // skip it; a mouse click takes it at once. Every other key changes nothing.
    void FormKeyDown(scene::TObject* Sender, scene::TKey Key);
    static constexpr double ResultKeyDelay = 0.5;

    // Where the form gives its cues (the wing of a tap, a point, a crash, the bottom and the
    // result's click) as each happens; may be empty.
    binding::TCueSink Cues;

    // The components of the stored layout, bound by name when it is loaded.
    scene::TLayout* LayoutWorld = nullptr;
    scene::TLayout* LayoutBird = nullptr;
    scene::TEllipse* Ellipse1 = nullptr;
    scene::TEllipse* Ellipse2 = nullptr;
    scene::TCircle* Circle1 = nullptr;
    scene::TCircle* Circle2 = nullptr;
    scene::TPie* FluegelPie1 = nullptr;
    anim::TFloatAnimation* FloatAnimationFlugelShlag = nullptr;
    scene::TLayout* LayoutHindernis = nullptr;
    scene::TRectangle* Rectangle1 = nullptr;
    anim::TFloatAnimation* FloatAnimationSturz = nullptr;
    anim::TFloatAnimation* FloatAnimationFliegen = nullptr;
    scene::TLayout* LayoutMessage = nullptr;
    scene::TLabel* MaxPointsLabel1 = nullptr;
    scene::TLabel* PointsLabel2 = nullptr;
    scene::TButton* StartButton1 = nullptr;
    scene::TRectangle* RectangleHinterGrund = nullptr;
    anim::TColorAnimation* ColorAnimation1 = nullptr;
    scene::TRectangle* Rectangle2 = nullptr;
    scene::TEllipse* Ellipse3 = nullptr;
    scene::TEllipse* Ellipse4 = nullptr;
    scene::TEllipse* Ellipse5 = nullptr;
    scene::TEllipse* Ellipse6 = nullptr;
    scene::TEllipse* Ellipse7 = nullptr;
    scene::TEllipse* Ellipse8 = nullptr;
    scene::TCircle* Circle3 = nullptr;
    scene::TLayout* Layout1 = nullptr;

private:
    void Report(TCue cue) const {
        if (Cues) Cues(static_cast<binding::TCue>(cue));
    }
    // The game's clock when the result was last shown, in seconds.
    double ResultShownAt_ = 0;
};

}  // namespace PlumwickUnit1
