// Shapes with fills and strokes: rectangle, ellipse, circle and pie.
#pragma once

#include <functional>
#include <vector>

#include "scene/Control.h"

namespace scene {

enum class TBrushKind { None, Solid, Gradient };
enum class TGradientStyle { Linear, Radial };

struct TGradientPoint {
    TAlphaColor Color = TAlphaColors::Black;
    float Offset = 0;
    friend bool operator==(const TGradientPoint&, const TGradientPoint&) = default;
};

class TGradient : public TPersistent {
public:
    TGradient();
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
    void Assign(const TPersistent& src) override;

    TGradientStyle Style() const { return Style_; }
    void SetStyle(TGradientStyle v);
    const std::vector<TGradientPoint>& Points() const { return Points_; }
    void SetPoints(std::vector<TGradientPoint> points);
    void SetPointColor(std::size_t i, TAlphaColor c);
    // Fractions of the filled area's width and height.
    TPosition& StartPosition() { return StartPosition_; }
    const TPosition& StartPosition() const { return StartPosition_; }
    TPosition& StopPosition() { return StopPosition_; }
    const TPosition& StopPosition() const { return StopPosition_; }

    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    TGradientStyle Style_ = TGradientStyle::Linear;
    std::vector<TGradientPoint> Points_;
    TPosition StartPosition_{{0, 0}};
    TPosition StopPosition_{{0, 1}};
};

class TBrush : public TPersistent {
public:
    TBrush(TBrushKind kind, TAlphaColor color);
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    TBrushKind Kind() const { return Kind_; }
    void SetKind(TBrushKind v);
    // For a gradient, the colour of its first point; setting it replaces that colour only.
    TAlphaColor Color() const;
    void SetColor(TAlphaColor v);
    TGradient& Gradient() { return Gradient_; }
    const TGradient& Gradient() const { return Gradient_; }

    std::function<void()> OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange();
    }

private:
    TBrushKind Kind_;
    TAlphaColor Color_;
    TGradient Gradient_;
};

class TStrokeBrush : public TBrush {
public:
    TStrokeBrush();
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    float Thickness() const { return Thickness_; }
    void SetThickness(float v);

private:
    float Thickness_ = 1;
};

class TShape : public TControl {
public:
    TShape();
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    TBrush& Fill() { return Fill_; }
    const TBrush& Fill() const { return Fill_; }
    TStrokeBrush& Stroke() { return Stroke_; }
    const TStrokeBrush& Stroke() const { return Stroke_; }

    // (0, 0, Width, Height), shrunk on every side by half the stroke unless the stroke is None.
    TRectF ShapeRect() const;

private:
    TBrush Fill_{TBrushKind::Solid, 0xFFE0E0E0};
    TStrokeBrush Stroke_;
};

class TRectangle : public TShape {
public:
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
};

class TEllipse : public TShape {
public:
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
};

// Drawn as the largest circle centred in the shape rectangle.
class TCircle : public TEllipse {
public:
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }
};

// A wedge of the inscribed ellipse from StartAngle over EndAngle − StartAngle degrees,
// clockwise on screen for a positive sweep.
class TPie : public TEllipse {
public:
    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    float StartAngle() const { return StartAngle_; }
    void SetStartAngle(float v);
    float EndAngle() const { return EndAngle_; }
    void SetEndAngle(float v);

    // Centre and radii of the wedge's arc: radii from the stroke thickness even when the
    // stroke kind is None.
    void ArcGeometry(float& cx, float& cy, float& rx, float& ry) const;
    // The sweep in degrees, limited to ±360.
    float Sweep() const;
    // Whether a local point lies in the painted wedge.
    bool PointInObjectLocal(float x, float y) const override;

private:
    float StartAngle_ = 0;
    float EndAngle_ = -90;
};

}  // namespace scene
