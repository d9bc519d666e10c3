// Visual objects: position, size, transform, visibility, hit testing and alignment.
#pragma once

#include <cstdint>
#include <functional>

#include "scene/Object.h"

namespace scene {

class TControl;

// A point-valued property (Position, Scale, RotationCenter) that tells its control of changes.
class TPosition : public TPersistent {
public:
    explicit TPosition(TPointF initial = {}) : P_(initial) {}
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    float X() const { return P_.X; }
    float Y() const { return P_.Y; }
    TPointF Point() const { return P_; }
    void SetX(float v) { SetPoint({v, P_.Y}); }
    void SetY(float v) { SetPoint({P_.X, v}); }
    void SetPoint(TPointF p);

    std::function<void()> OnChange;

private:
    TPointF P_;
};

// Four side lengths (Margins, Padding).
class TBounds : public TPersistent {
public:
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    float Left() const { return R_.Left; }
    float Top() const { return R_.Top; }
    float Right() const { return R_.Right; }
    float Bottom() const { return R_.Bottom; }
    void SetLeft(float v) { SetRect({v, R_.Top, R_.Right, R_.Bottom}); }
    void SetTop(float v) { SetRect({R_.Left, v, R_.Right, R_.Bottom}); }
    void SetRight(float v) { SetRect({R_.Left, R_.Top, v, R_.Bottom}); }
    void SetBottom(float v) { SetRect({R_.Left, R_.Top, R_.Right, v}); }
    TRectF Rect() const { return R_; }
    void SetRect(TRectF r);

    std::function<void()> OnChange;

private:
    TRectF R_;
};

// The stored `Size` of a control: forwards to its Width and Height.
class TControlSize : public TPersistent {
public:
    explicit TControlSize(TControl& c) : C_(c) {}
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
    void Assign(const TPersistent&) override {}  // Width and Height are copied by the control

    float Width() const;
    float Height() const;
    void SetWidth(float v);
    void SetHeight(float v);
    // Stored beside the size, and without effect: the stored Width and Height always apply.
    bool PlatformDefault() const { return PlatformDefault_; }
    void SetPlatformDefault(bool v) { PlatformDefault_ = v; }

private:
    TControl& C_;
    bool PlatformDefault_ = true;
};

enum class TAlignLayout { None, Top, Bottom, Left, Right, Client, Center, Vertical, Horizontal };

class TControl : public TObject {
public:
    TControl();
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    TPosition& Position() { return Position_; }
    const TPosition& Position() const { return Position_; }
    float Width() const { return Width_; }
    float Height() const { return Height_; }
    // A negative size is stored as 0.
    void SetWidth(float v) { SetSize(v, Height_); }
    void SetHeight(float v) { SetSize(Width_, v); }
    void SetSize(float w, float h);
    TControlSize& Size() { return Size_; }
    TPosition& Scale() { return Scale_; }
    const TPosition& Scale() const { return Scale_; }
    float RotationAngle() const { return RotationAngle_; }
    void SetRotationAngle(float v);
    TPosition& RotationCenter() { return RotationCenter_; }
    const TPosition& RotationCenter() const { return RotationCenter_; }

    bool Visible() const { return Visible_; }
    void SetVisible(bool v);
    bool HitTest() const { return HitTest_; }
    void SetHitTest(bool v) { HitTest_ = v; }
    bool Enabled() const { return Enabled_; }
    void SetEnabled(bool v);
    float Opacity() const { return Opacity_; }
    void SetOpacity(float v);

    TAlignLayout Align() const { return Align_; }
    void SetAlign(TAlignLayout v);
    TBounds& Margins() { return Margins_; }
    const TBounds& Margins() const { return Margins_; }
    TBounds& Padding() { return Padding_; }
    const TBounds& Padding() const { return Padding_; }

    // Settings a stored layout carries that neither drawing nor input uses, kept so that it
    // reads back whole.
    std::int32_t TabOrder() const { return TabOrder_; }
    void SetTabOrder(std::int32_t v) { TabOrder_ = v; }
    bool Locked() const { return Locked_; }
    void SetLocked(bool v) { Locked_ = v; }

    // The parent if it is a control (nullptr under a form).
    TControl* ParentControl() const;

    // Local coordinates -> parent coordinates: scale about the top-left corner, turn about
    // the rotation centre when the angle differs from 0 by more than 0.0001, move by Position.
    TMatrix LocalMatrix() const;
    // Local coordinates -> the form's client coordinates, through every parent control.
    TMatrix AbsoluteMatrix() const;
    TPointF LocalToAbsolute(TPointF p) const;
    // The images of the local points (0, 0) and (Width, Height); not normalised.
    TRectF AbsoluteRect() const;
    TRectF LocalRect() const { return {0, 0, Width_, Height_}; }

    // Lays out the aligned children in (0, 0, Width, Height) less Padding.
    void Realign() override;

    // Whether the local point lies in the control's own shape (its rectangle by default).
    virtual bool PointInObjectLocal(float x, float y) const;
    // The topmost hit-testable control at an absolute point: children last to first, depth
    // first, invisible or disabled controls skipped with their children. The point is taken
    // down the tree a level at a time, through each control's own matrix. `local` receives
    // the point in the found control's coordinates.
    TControl* ObjectAtPoint(TPointF absolute, TPointF* local = nullptr);

    // Mouse input, as delivered by the form to the control that a press went to.
    virtual void MouseDown(TMouseButton button, TShiftState shift, float x, float y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, float x, float y);
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}

    // Keyboard input, as delivered by the form to the control with the focus. Returns whether
    // the control used the key; one it did not use goes to the form's OnKeyDown.
    virtual bool KeyDown(TKey /*key*/) { return false; }
    // Whether the control can take the keyboard focus (a button can).
    virtual bool CanFocus() const { return false; }
    // Gives this control the keyboard focus of its form, when it can take it.
    void SetFocus();
    // Whether the control and every parent above it are visible and enabled.
    bool Shown() const;

    TEvent<TMouseEvent> OnMouseDown;
    TEvent<TMouseEvent> OnMouseUp;
    TEvent<TNotifyEvent> OnClick;

protected:
    void ChildAdded(TObject* child) override;
    void ChildRemoved(TObject* child) override;
    // A change of this control's size: re-lays out its children, and its parent when aligned.
    virtual void Resized();
    // Tells the parent that this child's alignment inputs changed.
    void RequestParentRealign();

private:
    friend class TForm;
    // ObjectAtPoint for a point in the coordinates of this control's parent.
    TControl* ObjectAtParentPoint(double x, double y, TPointF* local);
    void GeometryChanged();

    TPosition Position_;
    float Width_ = 50;
    float Height_ = 50;
    TControlSize Size_{*this};
    TPosition Scale_{{1, 1}};
    float RotationAngle_ = 0;
    TPosition RotationCenter_{{0.5f, 0.5f}};
    bool Visible_ = true;
    bool HitTest_ = true;
    bool Enabled_ = true;
    float Opacity_ = 1;
    TAlignLayout Align_ = TAlignLayout::None;
    TBounds Margins_;
    TBounds Padding_;
    std::int32_t TabOrder_ = -1;
    bool Locked_ = false;
    bool Aligning_ = false;
};

// Lays out the aligned controls among `parent`'s children inside `area`.
void AlignChildren(TObject& parent, TRectF area);

// An invisible container; not hit-testable by default.
class TLayout : public TControl {
public:
    TLayout();
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
};

}  // namespace scene
