// Text settings, the label and the button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scene/Control.h"

namespace scene {

enum class TTextAlign { Center, Leading, Trailing };

// Bits of TFont::Style.
namespace TFontStyle {
inline constexpr std::uint32_t fsBold = 1u << 0;
inline constexpr std::uint32_t fsItalic = 1u << 1;
inline constexpr std::uint32_t fsUnderline = 1u << 2;
inline constexpr std::uint32_t fsStrikeOut = 1u << 3;
}  // namespace TFontStyle

// Bits of StyledSettings: which text settings come from the control class's defaults
// (StyleText) rather than from the control's own TextSettings.
namespace TStyledSetting {
inline constexpr std::uint32_t Family = 1u << 0;
inline constexpr std::uint32_t Size = 1u << 1;
inline constexpr std::uint32_t Style = 1u << 2;
inline constexpr std::uint32_t FontColor = 1u << 3;
inline constexpr std::uint32_t Other = 1u << 4;
inline constexpr std::uint32_t All = Family | Size | Style | FontColor | Other;
}  // namespace TStyledSetting

class TFont : public TPersistent {
public:
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // Empty: the desktop's default sans-serif family.
    const std::string& Family() const { return Family_; }
    void SetFamily(const std::string& v);
    float Size() const { return Size_; }
    void SetSize(float v);
    std::uint32_t Style() const { return Style_; }
    void SetStyle(std::uint32_t v);

    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    std::string Family_;
    float Size_ = 12;
    std::uint32_t Style_ = 0;
};

class TTextSettings : public TPersistent {
public:
    TTextSettings();
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    TFont& Font() { return Font_; }
    const TFont& Font() const { return Font_; }
    TAlphaColor FontColor() const { return FontColor_; }
    void SetFontColor(TAlphaColor v);
    TTextAlign HorzAlign() const { return HorzAlign_; }
    void SetHorzAlign(TTextAlign v);
    TTextAlign VertAlign() const { return VertAlign_; }
    void SetVertAlign(TTextAlign v);
    bool WordWrap() const { return WordWrap_; }
    void SetWordWrap(bool v);

    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    TFont Font_;
    TAlphaColor FontColor_ = TAlphaColors::Black;
    TTextAlign HorzAlign_ = TTextAlign::Leading;
    TTextAlign VertAlign_ = TTextAlign::Center;
    bool WordWrap_ = false;
};

// The height of one line of text at a font size: 1.35 em rounded up to whole units. Layout
// uses this rule rather than the rasteriser's metrics, so that sizes do not depend on the
// fonts installed.
float LineHeight(float fontSize);

// The text settings in effect for drawing: the control's own where they are not styled, its
// class's defaults (StyleText) where they are.
struct TResolvedText {
    std::string Family;  // empty: the desktop's default sans-serif family
    float Size = 12;
    std::uint32_t Style = 0;
    TAlphaColor Color = TAlphaColors::Black;
    TTextAlign HorzAlign = TTextAlign::Center;
    TTextAlign VertAlign = TTextAlign::Center;
    bool WordWrap = false;
};

// A control that shows text with text settings and styled settings.
class TTextControl : public TControl {
public:
    TTextControl();
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    const std::string& Text() const { return Text_; }
    void SetText(const std::string& v);
    TTextSettings& TextSettings() { return TextSettings_; }
    const TTextSettings& TextSettings() const { return TextSettings_; }
    std::uint32_t StyledSettings() const { return StyledSettings_; }
    void SetStyledSettings(std::uint32_t v);

    TResolvedText ResolvedText() const;

protected:
    virtual void TextChanged() {}
    // The default text settings of this kind of control, for the settings that are styled.
    virtual TResolvedText StyleText() const;

private:
    std::string Text_;
    TTextSettings TextSettings_;
    std::uint32_t StyledSettings_ = TStyledSetting::All;
};

class TLabel : public TTextControl {
public:
    TLabel();
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // When set, the label's height follows its one line of text.
    bool AutoSize() const { return AutoSize_; }
    void SetAutoSize(bool v);

    void Loaded() override;

protected:
    void TextChanged() override;

private:
    void ApplyAutoSize();
    bool AutoSize_ = false;
};

class TButton : public TTextControl {
public:
    TButton();
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // Face states, for drawing.
    bool IsPressed() const { return Pressed_; }
    bool IsHovered() const { return Hovered_; }

    // Fires OnClick.
    virtual void Click();

    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    // With the focus, Enter and Space click the button.
    bool KeyDown(TKey key) override;
    bool CanFocus() const override { return true; }

    // The text area: the button less 5 units left and right and 2 top and bottom.
    TRectF TextRect() const;

private:
    bool Pressed_ = false;
    bool Hovered_ = false;
    bool DoublePress_ = false;
};

}  // namespace scene
