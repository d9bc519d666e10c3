/*
 * Runs the root of a scene: it builds the tree from stored text, lays out the top-level controls,
 * collects change marks and routes input. Subclasses must publish their handlers and fields before
 * CreateFromLayout, which looks them up by name. An object is in Marks_ exactly while its Marked_
 * is not None, and the marking methods change both together. Captured_, Hovered_ and Focused_
 * point to controls without owning them and carry state from one input to the next.
 */
#include "scene/Form.h"

#include <functional>
#include <utility>

#include "scene/LayoutReader.h"

namespace scene {

const TTypeInfo& TFormFactor::StaticTypeInfo() {
    static const TTypeInfo info(
        "TFormFactor", nullptr,
        {props::Integer("Width", &TFormFactor::Width, &TFormFactor::SetWidth),
         props::Integer("Height", &TFormFactor::Height, &TFormFactor::SetHeight),
         props::Set("Devices", {"Desktop", "Phone", "Tablet"}, &TFormFactor::Devices,
                    &TFormFactor::SetDevices)});
    return info;
}

const TTypeInfo& TForm::StaticTypeInfo() {
    // The parent description is TObject's, not TControl's, so ParentControl gives nullptr for a
    // control directly on the form and absolute matrices end in client coordinates.
    static const TTypeInfo info(
        "TForm", &TObject::StaticTypeInfo(),
        {props::Text("Caption", &TForm::Caption, &TForm::SetCaption),
         props::Integer("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth),
         props::Integer("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight),
         props::Object("Padding", &TForm::Padding),
         props::Integer("Left", &TForm::Left, &TForm::SetLeft),
         props::Integer("Top", &TForm::Top, &TForm::SetTop),
         props::Object("FormFactor", &TForm::FormFactor),
         props::Integer("DesignerMasterStyle", &TForm::DesignerMasterStyle,
                        &TForm::SetDesignerMasterStyle),
         props::Event("OnCreate", &TForm::OnCreate)});
    return info;
}

TForm::TForm() {
    Padding_.OnChange = [this] { Realign(); };
}

// With a mark left over, the next form's SceneChanged would take the object for one already in its
// list and never add it.
TForm::~TForm() {
    // Objects that nobody here owns may outlive the form and join another.
    for (TObject* o : Marks_) o->Marked_ = TChange::None;
}

void TForm::SetClientSize(std::int32_t w, std::int32_t h) {
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (w == ClientWidth_ && h == ClientHeight_) return;
    ClientWidth_ = w;
    ClientHeight_ = h;
    MarkChanged(TChange::Geometry);
    Realign();
}

void TForm::Realign() {
    const TRectF pad = Padding_.Rect();
    // With a client width of 640 and Padding 10 on the left and 20 on the right, the area runs
    // from 10 to 620.
    AlignChildren(*this, {pad.Left, pad.Top, static_cast<float>(ClientWidth_) - pad.Right,
                          static_cast<float>(ClientHeight_) - pad.Bottom});
}

void TForm::ChildAdded(TObject* child) {
    if (auto* c = dynamic_cast<TControl*>(child); c && c->Align() != TAlignLayout::None) Realign();
}

void TForm::ChildRemoved(TObject* child) {
    for (TControl*& captured : Captured_)
        if (child == captured) captured = nullptr;
    if (child == Hovered_) Hovered_ = nullptr;
    if (child == Focused_) Focused_ = nullptr;
    if (auto* c = dynamic_cast<TControl*>(child); c && c->Align() != TAlignLayout::None) Realign();
}

void TForm::SceneChanged(TObject& source, TChange what) {
    // Tested before the new bits go in, or the object would never be listed. A move followed by an
    // opacity change gives one entry with both bits.
    if (source.Marked_ == TChange::None) Marks_.push_back(&source);
    source.Marked_ |= what;
}

void TForm::SceneLeaving(TObject& top) {
    if (!Marks_.empty()) Unmark(top);
}

void TForm::FocusRequested(TObject& source) {
    if (auto* c = dynamic_cast<TControl*>(&source)) SetFocused(c);
}

void TForm::Unmark(TObject& top) {
    if (top.Marked_ != TChange::None) {
        top.Marked_ = TChange::None;
        std::erase(Marks_, &top);
    }
    // Goes on below an unmarked object too, since a child can be marked without its parent.
    for (TObject* child : top.Children_) Unmark(*child);
}

std::vector<TChangeMark> TForm::TakeMarks() {
    std::vector<TChangeMark> marks;
    marks.reserve(Marks_.size());
    for (TObject* o : Marks_) {
        marks.push_back({o, o->Marked_});
        // Reset so that the object's next change lists it again.
        o->Marked_ = TChange::None;
    }
    Marks_.clear();
    return marks;
}

void TForm::PublishMethod(std::string name, TMethod method) {
    Methods_.insert_or_assign(std::move(name), std::move(method));
}

const TMethod* TForm::FindMethod(std::string_view name) const {
    auto it = Methods_.find(name);
    return it == Methods_.end() ? nullptr : &it->second;
}

void TForm::BindFields() {
    for (const auto& f : Fields_) {
        TObject* o = FindComponent(f.Name);
        if (!o) throw ELayoutError(ClassName(), 0, "no component for the field '" + f.Name + "'");
        // Bind has already stored nullptr in the field when it reports a wrong type. Fields bound
        // before the failing one stay bound.
        if (!f.Bind(o))
            throw ELayoutError(ClassName(), 0,
                               "the field '" + f.Name + "' cannot hold a " + o->ClassName());
    }
}

void TForm::CreateFromLayout(const TLayoutResource& layout,
                             const std::vector<TLayoutResource>& views) {
    ReadLayout(*this, layout.Text, layout.Name, TReadMode::Layout);
    // Read second, on top of the objects the base layout made; views after the first are ignored.
    if (!views.empty()) ReadLayout(*this, views.front().Text, views.front().Name, TReadMode::View);
    // The fields are bound before loading completes, so that whatever Loaded sets going (an
    // animation stored as enabled, with the form's handlers) finds them in place.
    BindFields();
    // Loading is complete: every object hears of it, parents before their children.
    std::function<void(TObject&)> loaded = [&](TObject& o) {
        o.Loaded();
        for (std::size_t i = 0; i < o.ChildrenCount(); ++i) loaded(*o.Children(i));
    };
    loaded(*this);
    // Runs after every Loaded call and before OnCreate, so that the handler finds the controls
    // laid out.
    Realign();
    if (OnCreate) OnCreate.Fn(this);
}

TControl* TForm::ObjectAtPoint(TPointF p, TPointF* local) {
    // The form's client coordinates are the parent coordinates of its direct children, so the
    // point is passed on unchanged.
    for (std::size_t i = ChildrenCount(); i-- > 0;)
        if (auto* c = dynamic_cast<TControl*>(Children(i)))
            if (TControl* hit = c->ObjectAtParentPoint(p.X, p.Y, local)) return hit;
    return nullptr;
}

namespace {
TPointF ToLocal(const TControl& c, float x, float y) {
    TMatrix inv;
    // Without an inverse, as for a control scaled to zero since its press, the point stays in
    // client coordinates.
    if (!c.AbsoluteMatrix().Invert(inv)) return {x, y};
    double lx, ly;
    inv.Map(x, y, lx, ly);
    return {static_cast<float>(lx), static_cast<float>(ly)};
}
}  // namespace

void TForm::Deliver(const TInput& input) {
    switch (input.Kind) {
        case TInput::TKind::Move: MouseMove(input.Shift, input.Point.X, input.Point.Y); break;
        case TInput::TKind::Press:
            MouseDown(input.Button, input.Shift, input.Point.X, input.Point.Y);
            break;
        case TInput::TKind::Release:
            MouseUp(input.Button, input.Shift, input.Point.X, input.Point.Y);
            break;
        case TInput::TKind::Key: KeyDown(input.Key); break;
    }
}

void TForm::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    TPointF local;
    TControl* target = ObjectAtPoint({x, y}, &local);
    // Stored even when null, so a press on empty ground replaces an older capture, and stored
    // before the control's handler runs.
    Captured_[static_cast<std::size_t>(button)] = target;
    if (target) target->MouseDown(button, shift, local.X, local.Y);
}

void TForm::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    // Cleared before the handler runs; a second release without a press finds nullptr and does
    // nothing.
    TControl* target = std::exchange(Captured_[static_cast<std::size_t>(button)], nullptr);
    if (!target) return;
    // The pointer may have left the control: for one at (100, 50), unscaled and unturned, a
    // release at (90, 60) arrives as (-10, 10).
    const TPointF local = ToLocal(*target, x, y);
    target->MouseUp(button, shift, local.X, local.Y);
}

void TForm::KeyDown(TKey key) {
    // A focused control that is hidden or disabled keeps the focus, but its keys go to OnKeyDown.
    if (Focused_ && Focused_->Shown() && Focused_->KeyDown(key)) return;
    if (OnKeyDown) OnKeyDown.Fn(this, key);
}

void TForm::MouseMove(TShiftState, float x, float y) {
    TControl* over = ObjectAtPoint({x, y});
    if (over == Hovered_) return;
    if (Hovered_) Hovered_->MouseLeave();
    Hovered_ = over;
    if (Hovered_) Hovered_->MouseEnter();
}

void TForm::MouseLeave() {
    if (Hovered_) Hovered_->MouseLeave();
    // Captured_ is left alone, so a button released outside still reaches the control it was
    // pressed on.
    Hovered_ = nullptr;
}

}  // namespace scene
