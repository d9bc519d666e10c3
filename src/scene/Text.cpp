/*
 * Implements font and text settings, the choice between a control's own settings and its class's
 * defaults, and the label and button built on them. A font change passes through its TTextSettings
 * to the owning control, which marks its text changed and then calls the virtual TextChanged; the
 * label uses that hook to refit its height. The button turns mouse and key input into clicks and
 * keeps the pressed and hovered states that drawing reads.
 */
#include "scene/Text.h"

#include <cmath>

#include "scene/ClassRegistry.h"

namespace scene {

// Size 12 gives 16.2, rounded up to 17, which is also the label's initial height.
float LineHeight(float fontSize) { return std::ceil(fontSize * 1.35f); }

// ---- TFont, TTextSettings --------------------------------------------------------------------

const TTypeInfo& TFont::StaticTypeInfo() {
    // The style names follow the bit order of TFontStyle, from fsBold at bit 0 to fsStrikeOut at
    // bit 3; the two lists must change together.
    static const TTypeInfo info(
        "TFont", nullptr,
        {props::Text("Family", &TFont::Family, &TFont::SetFamily),
         props::Float("Size", &TFont::Size, &TFont::SetSize),
         props::Set("Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &TFont::Style,
                    &TFont::SetStyle)});
    return info;
}

void TFont::SetFamily(const std::string& v) {
    if (v == Family_) return;
    Family_ = v;
    Changed();
}

void TFont::SetSize(float v) {
    // Rejects zero, negatives and NaN before anything is stored, so a failed call leaves the font
    // as it was and notifies nobody.
    if (!(v > 0)) throw EPropertyError("a font size must be positive");
    if (v == Size_) return;
    Size_ = v;
    Changed();
}

void TFont::SetStyle(std::uint32_t v) {
    if (v == Style_) return;
    Style_ = v;
    Changed();
}

const TTypeInfo& TTextSettings::StaticTypeInfo() {
    // One list serves both alignments, in the order of TTextAlign's enumerators.
    static const std::vector<std::string> kAligns{"Center", "Leading", "Trailing"};
    static const TTypeInfo info(
        "TTextSettings", nullptr,
        {props::Object("Font", static_cast<TFont& (TTextSettings::*)()>(&TTextSettings::Font)),
         props::Color("FontColor", &TTextSettings::FontColor, &TTextSettings::SetFontColor),
         props::Enum("HorzAlign", kAligns, &TTextSettings::HorzAlign, &TTextSettings::SetHorzAlign),
         props::Enum("VertAlign", kAligns, &TTextSettings::VertAlign, &TTextSettings::SetVertAlign),
         props::Boolean("WordWrap", &TTextSettings::WordWrap, &TTextSettings::SetWordWrap)});
    return info;
}

TTextSettings::TTextSettings() {
    Font_.OnChange = [this] { Changed(); };
}

void TTextSettings::SetFontColor(TAlphaColor v) {
    if (v == FontColor_) return;
    FontColor_ = v;
    Changed();
}

void TTextSettings::SetHorzAlign(TTextAlign v) {
    if (v == HorzAlign_) return;
    HorzAlign_ = v;
    Changed();
}

void TTextSettings::SetVertAlign(TTextAlign v) {
    if (v == VertAlign_) return;
    VertAlign_ = v;
    Changed();
}

void TTextSettings::SetWordWrap(bool v) {
    if (v == WordWrap_) return;
    WordWrap_ = v;
    Changed();
}

// ---- TTextControl ----------------------------------------------------------------------------

const TTypeInfo& TTextControl::StaticTypeInfo() {
    static const TTypeInfo info(
        "TTextControl", &TControl::StaticTypeInfo(),
        {props::Text("Text", &TTextControl::Text, &TTextControl::SetText),
         props::Object("TextSettings", static_cast<TTextSettings& (TTextControl::*)()>(
                                           &TTextControl::TextSettings)),
         props::Set("StyledSettings", {"Family", "Size", "Style", "FontColor", "Other"},
                    &TTextControl::StyledSettings, &TTextControl::SetStyledSettings)});
    return info;
}

TTextControl::TTextControl() {
    // Covers edits made through TextSettings(), including those to the font, which bypass this
    // class's own setters. TextChanged is virtual, so a derived control reacts without installing
    // a callback of its own.
    TextSettings_.OnChange = [this] {
        MarkChanged(TChange::Text);
        TextChanged();
    };
}

void TTextControl::SetText(const std::string& v) {
    if (v == Text_) return;
    Text_ = v;
    MarkChanged(TChange::Text);
    TextChanged();
}

void TTextControl::SetStyledSettings(std::uint32_t v) {
    if (v == StyledSettings_) return;
    StyledSettings_ = v;
    MarkChanged(TChange::Text);
    TextChanged();
}

// The defaults come from TResolvedText's initialisers: size 12, black, centred both ways, no
// wrapping. A derived control overrides this to supply others.
TResolvedText TTextControl::StyleText() const { return {}; }

// Starts from the class defaults and replaces what is not styled. All bits are set at first, so
// the control's own settings have no effect on the result until their bit is cleared: with Size
// cleared and a font size of 16, the size is 16 and the rest still comes from StyleText. Other
// governs both alignments and wrapping together.
TResolvedText TTextControl::ResolvedText() const {
    TResolvedText r = StyleText();
    const auto& own = TextSettings_;
    if (!(StyledSettings_ & TStyledSetting::Family)) r.Family = own.Font().Family();
    if (!(StyledSettings_ & TStyledSetting::Size)) r.Size = own.Font().Size();
    if (!(StyledSettings_ & TStyledSetting::Style)) r.Style = own.Font().Style();
    if (!(StyledSettings_ & TStyledSetting::FontColor)) r.Color = own.FontColor();
    if (!(StyledSettings_ & TStyledSetting::Other)) {
        r.HorzAlign = own.HorzAlign();
        r.VertAlign = own.VertAlign();
        r.WordWrap = own.WordWrap();
    }
    return r;
}

// ---- TLabel ----------------------------------------------------------------------------------

const TTypeInfo& TLabel::StaticTypeInfo() {
    static const TTypeInfo info(
        "TLabel", &TTextControl::StaticTypeInfo(),
        {props::Boolean("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize)});
    return info;
}

TLabel::TLabel() {
    SetHitTest(false);
    SetSize(120, 17);
    // This fires the settings' callback and so reaches TextChanged, which changes no height here
    // because AutoSize_ is still false. The wrapping shows in ResolvedText once the Other bit is
    // cleared.
    TextSettings().SetWordWrap(true);
}

// Switching it off keeps the last height; the earlier one is not restored.
void TLabel::SetAutoSize(bool v) {
    if (v == AutoSize_) return;
    AutoSize_ = v;
    ApplyAutoSize();
}

// Fits the height again, so with AutoSize on, a height set since the last text change gives way to
// the line's.
void TLabel::Loaded() { ApplyAutoSize(); }

void TLabel::TextChanged() { ApplyAutoSize(); }

// Uses the resolved size, not the font's own: a font size of 16 gives height 22 if the Size bit is
// cleared, but 17 while it is styled. The height is one line's, whatever the text holds.
void TLabel::ApplyAutoSize() {
    if (AutoSize_) SetHeight(LineHeight(ResolvedText().Size));
}

// ---- TButton ---------------------------------------------------------------------------------

const TTypeInfo& TButton::StaticTypeInfo() {
    static const TTypeInfo info("TButton", &TTextControl::StaticTypeInfo(), {});
    return info;
}

TButton::TButton() { SetSize(80, 22); }

void TButton::Click() {
    if (OnClick) OnClick.Fn(this);
}

// The state is set before the inherited handling, so whatever that runs already sees the button as
// pressed.
void TButton::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    if (button == TMouseButton::mbLeft) {
        Pressed_ = true;
        DoublePress_ = (shift & TShift::ssDouble) != 0;
        MarkChanged(TChange::Paint);
    }
    TTextControl::MouseDown(button, shift, x, y);
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TTextControl::MouseUp(button, shift, x, y);
    // A release counts only after a left press on this button. Moving out and back in between does
    // not cancel it, since MouseLeave leaves Pressed_ alone.
    if (button != TMouseButton::mbLeft || !Pressed_) return;
    // Cleared before Click, so an OnClick handler finds the button up. A release outside the
    // button also ends the press, but without a click.
    Pressed_ = false;
    MarkChanged(TChange::Paint);
    // The release that ends the second press of a double click does not click again.
    if (!DoublePress_ && Visible() && Enabled() && PointInObjectLocal(x, y)) Click();
}

// Clicks at once on key down, without passing through the pressed state. The result tells the
// caller whether the key was used.
bool TButton::KeyDown(TKey key) {
    if (key != TKey::Enter && key != TKey::Space) return false;
    Click();
    return true;
}

void TButton::MouseEnter() {
    // A repeated enter causes no further repaint.
    if (Hovered_) return;
    Hovered_ = true;
    MarkChanged(TChange::Paint);
}

void TButton::MouseLeave() {
    if (!Hovered_) return;
    Hovered_ = false;
    MarkChanged(TChange::Paint);
}

// At the default 80 by 22 this is (5, 2, 75, 20).
TRectF TButton::TextRect() const { return {5, 2, Width() - 5, Height() - 2}; }

namespace {
// The label and button are registered here; their base TTextControl is not.
const TRegisterClass<TLabel> RegisterLabel;
const TRegisterClass<TButton> RegisterButton;
}  // namespace

}  // namespace scene
