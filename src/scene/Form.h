// The form: the root of a scene, with its client area, its published fields and handlers,
// its creation from a stored layout, and the delivery of mouse input to its controls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scene/Control.h"
#include "scene/Input.h"

namespace scene {

// The screen size and devices a stored layout was laid out for. Nothing here uses them; they
// are kept so that a stored layout reads back whole.
class TFormFactor : public TPersistent {
public:
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
    std::int32_t Width() const { return Width_; }
    void SetWidth(std::int32_t v) { Width_ = v; }
    std::int32_t Height() const { return Height_; }
    void SetHeight(std::int32_t v) { Height_ = v; }
    std::uint32_t Devices() const { return Devices_; }
    void SetDevices(std::uint32_t v) { Devices_ = v; }

private:
    std::int32_t Width_ = 320;
    std::int32_t Height_ = 480;
    std::uint32_t Devices_ = 1;
};

// A stored layout as text, with the name it is reported under in errors.
struct TLayoutResource {
    std::string Name;
    std::string_view Text;
};

class TForm : public TObject {
public:
    TForm();
    ~TForm() override;
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // The window's title, read when the window is made; nothing in the frame shows it.
    const std::string& Caption() const { return Caption_; }
    void SetCaption(const std::string& v) { Caption_ = v; }
    std::int32_t ClientWidth() const { return ClientWidth_; }
    void SetClientWidth(std::int32_t v) { SetClientSize(v, ClientHeight_); }
    std::int32_t ClientHeight() const { return ClientHeight_; }
    void SetClientHeight(std::int32_t v) { SetClientSize(ClientWidth_, v); }
    // A negative size is stored as 0. Every change re-lays out the aligned children at once.
    void SetClientSize(std::int32_t w, std::int32_t h);
    TBounds& Padding() { return Padding_; }

    // Settings a stored layout carries that nothing here uses; kept so that it reads back whole.
    std::int32_t Left() const { return Left_; }
    void SetLeft(std::int32_t v) { Left_ = v; }
    std::int32_t Top() const { return Top_; }
    void SetTop(std::int32_t v) { Top_ = v; }
    TFormFactor& FormFactor() { return FormFactor_; }
    std::int32_t DesignerMasterStyle() const { return DesignerMasterStyle_; }
    void SetDesignerMasterStyle(std::int32_t v) { DesignerMasterStyle_ = v; }

    TEvent<TNotifyEvent> OnCreate;

    // Creation from stored layouts: reads `layout` into this form, then the first of `views`
    // (the views for the running device, in order of preference), binds the published fields,
    // tells every object that loading is complete, and fires OnCreate. Throws ELayoutError on
    // a broken layout.
    void CreateFromLayout(const TLayoutResource& layout, const std::vector<TLayoutResource>& views);

    // Lays out the aligned children in the client area less Padding.
    void Realign() override;

    // The one way input reaches a form: a move, a press, a release or a key, handed to the
    // handler of its kind below.
    void Deliver(const TInput& input);

    // Mouse input in client coordinates. A press goes to the topmost hit-testable control
    // under the point; the release of that button goes to the same control. Each button is
    // followed on its own, so a chord of buttons pressed on different controls releases each
    // on its own control.
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y);
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y);
    void MouseMove(TShiftState shift, float x, float y);
    void MouseLeave();
    // A key goes down (a held key's repeats are no new presses). The control with the focus,
    // if it is shown, is offered the key first; a key it does not use goes to OnKeyDown.
    void KeyDown(TKey key);
    TEvent<TKeyEvent> OnKeyDown;
    // The control with the keyboard focus, or nullptr.
    TControl* Focused() const { return Focused_; }
    void SetFocused(TControl* control) { Focused_ = control; }

    // The topmost hit-testable control at a client point, or nullptr.
    TControl* ObjectAtPoint(TPointF p, TPointF* local = nullptr);

    const TMethod* FindMethod(std::string_view name) const override;

    // Whether something changed in a way that shows since the marks were last taken: a frame
    // is due.
    bool HasMarks() const { return !Marks_.empty(); }

    // Hands over the marks of what changed in a way that shows since they were last taken, and
    // starts an empty set. Each object marked comes once, with all that changed about it, in
    // the order of its first change; an object that left the tree is not among them, as its
    // former parent is marked with its children. The marks have one owner, whoever draws the
    // form: a reader that takes them leaves nothing for another to see.
    std::vector<TChangeMark> TakeMarks();

    // Calls every bound field's binder; throws ELayoutError naming a missing field.
    void BindFields();

protected:
    void ChildAdded(TObject* child) override;
    void ChildRemoved(TObject* child) override;
    void SceneChanged(TObject& source, TChange what) override;
    void SceneLeaving(TObject& top) override;
    void FocusRequested(TObject& source) override;

    // For subclasses: a published handler, bound by name from the stored layout.
    void PublishMethod(std::string name, TMethod method);
    // For subclasses: a published field, bound to the owned component of the same name.
    template <class T>
    void PublishField(const std::string& name, T*& field) {
        Fields_.push_back({name, [&field](TObject* o) {
                               field = dynamic_cast<T*>(o);
                               return field != nullptr;
                           }});
    }

private:
    void Unmark(TObject& top);

    struct TField {
        std::string Name;
        std::function<bool(TObject*)> Bind;
    };

    std::string Caption_;
    std::int32_t ClientWidth_ = 640;
    std::int32_t ClientHeight_ = 480;
    TBounds Padding_;
    std::int32_t Left_ = 0;
    std::int32_t Top_ = 0;
    TFormFactor FormFactor_;
    std::int32_t DesignerMasterStyle_ = 0;
    std::map<std::string, TMethod, std::less<>> Methods_;
    std::vector<TField> Fields_;
    // The control each button's press went to, until its release.
    std::array<TControl*, MouseButtonCount> Captured_{};
    TControl* Hovered_ = nullptr;
    TControl* Focused_ = nullptr;
    // The objects whose Marked() is not None.
    std::vector<TObject*> Marks_;
};

}  // namespace scene
