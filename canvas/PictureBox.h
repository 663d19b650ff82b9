// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

#include <cstdint>

class PictureSurface;
class QPainter;

// The colour an outline pixel is shown in over a canvas pixel: its own where the two are
// told apart at a glance, otherwise black or white, whichever lies further from the canvas,
// so that the outline reads over any picture. Both opaque, 0xFFRRGGBB.
QRgb OutlineShownOver(QRgb outline, QRgb under);

// Shows a PictureSurface where its geometry says, inside a sunken border when it has one.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    PictureBox(PictureSurface& surface, QWidget* parent);

    PictureSurface& Surface() { return m_surface; }

    // Pointer over the box: 0 default, 2 cross, 99 the custom MouseIcon.
    static constexpr int16_t kPointerDefault = 0;
    static constexpr int16_t kPointerCross = 2;
    static constexpr int16_t kPointerCustom = 99;
    int16_t MousePointer() const { return m_mousePointer; }
    void SetMousePointer(int16_t pointer);
    const QCursor& MouseIcon() const { return m_mouseIcon; }
    void SetMouseIcon(const QCursor& icon);

    // A picture shown over the drawing area and never part of the surface: image's
    // top-left at origin, in the surface's pixels. An empty image shows nothing.
    void SetOutline(const QImage& image, QPoint origin);
    void ClearOutline() { SetOutline(QImage(), QPoint()); }
    const QImage& OutlineImage() const { return m_outline; }
    QPoint OutlineOrigin() const { return m_outlineOrigin; }
    // Where the surface already shows this colour, the outline is not painted: a curve
    // the next run would only draw again shows as drawn, not as its preview.
    void SetOutlineInk(std::optional<QRgb> ink);
    // Paint events since the outline was last set: above 0, it is on screen.
    quint64 OutlinePaints() const { return m_outlinePaints; }

    // The circles of a run shown over the drawing area, never part of the surface, in
    // the surface's pixels; repainted with the next frame.
    struct Circles {
        QPointF centre;
        double fixedRadius = 0;
        QPointF rollingCentre;
        double rollingRadius = 0;
        QPointF pen;
    };
    void SetCircles(const std::optional<Circles>& circles);
    const std::optional<Circles>& CirclesShown() const { return m_circles; }
    // Paint events that drew circles.
    quint64 CirclesPaints() const { return m_circlesPaints; }

Q_SIGNALS:
    // Pointer events in the surface's pixels, from the top-left of its drawing area.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF pixels);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF pixels);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF pixels);
    // A left press and release on the box.
    void Click();
    // The pointer has left the box.
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FollowGeometry();
    QPointF ToSurface(const QPointF& widgetPos) const;

    void ApplyPointer();
    QRect OutlineArea() const;
    QRect CirclesArea() const;
    void PaintCircles(QPainter& painter);

    PictureSurface& m_surface;
    int16_t m_mousePointer = kPointerDefault;
    QCursor m_mouseIcon;
    bool m_leftPressed = false;
    QImage m_outline;
    QPoint m_outlineOrigin;
    std::optional<QRgb> m_outlineInk;
    quint64 m_outlinePaints = 0;
    std::optional<Circles> m_circles;
    quint64 m_circlesPaints = 0;
};
