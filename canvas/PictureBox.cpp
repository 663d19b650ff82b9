// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/PictureBox.h"

#include "canvas/FramePacer.h"
#include "canvas/PictureSurface.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cstdlib>

// Mirrors a surface on screen and turns pointer events into signals in the surface's pixels. The
// surface drives it: a geometry change moves the widget, and a changed area is queued for
// repainting through the frame pacer. Painting goes from back to front, border, image, circles,
// then outline, and the last two are laid over the image without being written into it. Widget
// positions include the border and surface positions do not, so each crossing between them shifts
// by the border's width. The surface is held by reference and has to outlive the box's use of it.
PictureBox::PictureBox(PictureSurface& surface, QWidget* parent)
    : QWidget(parent)
    , m_surface(surface)
{
    // Qt no longer clears the background, so paintEvent has to cover the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_surface, &PictureSurface::GeometryChanged, this, &PictureBox::FollowGeometry);
    // The area arrives in surface pixels; with a border of 2, surface pixel (0, 0) is widget pixel
    // (2, 2).
    connect(&m_surface, &PictureSurface::Changed, this, [this](const QRect& area) {
        const int b = m_surface.BorderPixels();
        FramePacer::Instance().Update(this, area.translated(b, b));
    });
    // The signal tells only of later changes, so the present geometry is taken over here.
    FollowGeometry();
}

void PictureBox::FollowGeometry()
{
    setGeometry(m_surface.GeometryPixels());
    update();
}

// Nothing is clamped: a position on the left or top border comes out negative, and one past the
// far edge exceeds the image's size.
QPointF PictureBox::ToSurface(const QPointF& widgetPos) const
{
    const int b = m_surface.BorderPixels();
    return widgetPos - QPointF(b, b);
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const int b = m_surface.BorderPixels();
    const QRect outer = rect();
    if (b > 0) {
        // A sunken two-pixel edge: shadow and dark shadow above and left, light and white below and right.
        painter.fillRect(outer, QColor(0xF0, 0xF0, 0xF0));
        painter.setPen(QColor(0xA0, 0xA0, 0xA0));
        painter.drawLine(outer.topLeft(), outer.topRight());
        painter.drawLine(outer.topLeft(), outer.bottomLeft());
        painter.setPen(Qt::white);
        // Drawn after the shadow lines, so the bottom-left and top-right corners, which both pairs
        // share, end up light.
        painter.drawLine(outer.bottomLeft(), outer.bottomRight());
        painter.drawLine(outer.topRight(), outer.bottomRight());
        if (b > 1) {
            const QRect inner = outer.adjusted(1, 1, -1, -1);
            painter.setPen(QColor(0x69, 0x69, 0x69));
            painter.drawLine(inner.topLeft(), inner.topRight());
            painter.drawLine(inner.topLeft(), inner.bottomLeft());
            painter.setPen(QColor(0xE3, 0xE3, 0xE3));
            painter.drawLine(inner.bottomLeft(), inner.bottomRight());
            painter.drawLine(inner.topRight(), inner.bottomRight());
        }
    }
    // Only the exposed part inside the border is drawn, and source and target have the same size,
    // so the image is never scaled.
    const QRect area = event->rect().intersected(outer.adjusted(b, b, -b, -b));
    if (!area.isEmpty())
        painter.drawImage(area, m_surface.PersistentImage(), area.translated(-b, -b));
    PaintCircles(painter);
    if (m_outline.isNull())
        return;
    // Over the drawing area only, never over the border.
    const QRect shown = area.intersected(OutlineArea());
    if (!shown.isEmpty()) {
        // The same piece in the outline image's own pixels, counted from its top-left.
        const QRect source = shown.translated(-OutlineArea().topLeft());
        // A private copy of the exposed piece: the loop below recolours it, while m_outline stays
        // as it was set for the next paint.
        QImage part = m_outline.copy(source).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage& canvas = m_surface.PersistentImage();
        const QImage& picture = m_surface.Underlay();
        const bool hideOnInk = m_outlineInk.has_value();
        // Each colour compared below gets its top byte forced to 0xFF, so that only the colour
        // bits decide.
        const QRgb ink = m_outlineInk.value_or(0) | 0xFF000000u;
        // The canvas under the part, in the canvas's own pixels; repainted on every drag.
        const QRect under = shown.translated(-b, -b).intersected(canvas.rect());
        for (int y = under.top(); y <= under.bottom(); ++y) {
            const auto* drawn = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
            // Canvas row to row of the part: with a border of 2 and shown.top() at 12, canvas row
            // 10 is row 0 of the part.
            auto* row = reinterpret_cast<QRgb*>(part.scanLine(y - (shown.top() - b)));
            const int dx = shown.left() - b;
            for (int x = under.left(); x <= under.right(); ++x) {
                QRgb& pixel = row[x - dx];
                const QRgb canvasPixel = drawn[x] | 0xFF000000u;
                if (qAlpha(pixel) == 0)
                    continue;
                // Where a run drew in the pen's colour the curve shows as drawn; a loaded
                // picture's own pixels of that colour do not hide the outline.
                const bool fromPicture = y < picture.height() && x < picture.width()
                                         && (reinterpret_cast<const QRgb*>(picture.constScanLine(y))[x] | 0xFF000000u)
                                                == canvasPixel;
                // Partly transparent pixels keep their colour, as OutlineShownOver expects opaque
                // ones; only the ink test can still hide them.
                if (hideOnInk && canvasPixel == ink && !fromPicture)
                    pixel = 0;
                else if (qAlpha(pixel) == 255)
                    pixel = OutlineShownOver(pixel, canvasPixel);
            }
        }
        painter.drawImage(shown, part);
    }
    ++m_outlinePaints;
}

// Red over white differs by 0 + 255 + 255 = 510 and stays red. Grey 128 over grey 100 differs by
// only 84, and as the canvas is the darker side of middle grey, white is shown.
QRgb OutlineShownOver(QRgb outline, QRgb under)
{
    // Sum of the channels' differences, 0 to 765: below this the two blur into one.
    constexpr int kTellApart = 160;
    const int apart = std::abs(qRed(outline) - qRed(under)) + std::abs(qGreen(outline) - qGreen(under))
                      + std::abs(qBlue(outline) - qBlue(under));
    if (apart >= kTellApart)
        return outline;
    // The weights add up to 1000, so comparing with 128 * 1000 tests for middle grey without a
    // division.
    const int luma = 299 * qRed(under) + 587 * qGreen(under) + 114 * qBlue(under);
    return luma >= 128 * 1000 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}

// In widget pixels, ready for update() and paintEvent; empty when there is no outline.
QRect PictureBox::OutlineArea() const
{
    const int b = m_surface.BorderPixels();
    return QRect(m_outlineOrigin + QPoint(b, b), m_outline.size());
}

void PictureBox::SetOutline(const QImage& image, QPoint origin)
{
    // The old area must be asked for while m_outline and its origin still describe it, or the
    // former outline would stay on screen.
    if (!m_outline.isNull())
        update(OutlineArea());
    m_outline = image;
    m_outlineOrigin = origin;
    m_outlinePaints = 0;
    if (!m_outline.isNull())
        update(OutlineArea());
}

// Without a value the outline shows everywhere. Setting the same ink again costs no repaint.
void PictureBox::SetOutlineInk(std::optional<QRgb> ink)
{
    if (ink == m_outlineInk)
        return;
    m_outlineInk = ink;
    if (!m_outline.isNull())
        update(OutlineArea());
}

void PictureBox::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Q_EMIT MouseLeave();
}

void PictureBox::SetMousePointer(int16_t pointer)
{
    m_mousePointer = pointer;
    ApplyPointer();
}

void PictureBox::SetMouseIcon(const QCursor& icon)
{
    m_mouseIcon = icon;
    ApplyPointer();
}

// An icon set while another pointer is chosen is only kept, and takes effect once the pointer
// becomes kPointerCustom. Values not listed here fall back to the cursor inherited from the
// parent.
void PictureBox::ApplyPointer()
{
    switch (m_mousePointer) {
    case kPointerCross:
        setCursor(Qt::CrossCursor);
        break;
    case kPointerCustom:
        setCursor(m_mouseIcon);
        break;
    default:
        unsetCursor();
        break;
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    Q_EMIT MouseDown(event->button(), event->modifiers(), ToSurface(event->position()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    Q_EMIT MouseMove(event->buttons(), event->modifiers(), ToSurface(event->position()));
}

// MouseUp goes out before Click. A press dragged off the box and released outside gives MouseUp
// but no Click, and the press is forgotten either way. The test uses widget pixels, so a release
// on the border still counts.
void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    Q_EMIT MouseUp(event->button(), event->modifiers(), ToSurface(event->position()));
    if (event->button() == Qt::LeftButton && m_leftPressed) {
        m_leftPressed = false;
        if (rect().contains(event->position().toPoint()))
            Q_EMIT Click();
    }
}

QRect PictureBox::CirclesArea() const
{
    if (!m_circles)
        return QRect();
    const int b = m_surface.BorderPixels();
    const Circles& c = *m_circles;
    // Half a pixel more puts a position on the middle of its pixel: surface 10 with a border of 2
    // becomes 12.5. PaintCircles adds the same shift, and the two must agree.
    const QPointF at(b + 0.5, b + 0.5);
    QRectF box(c.centre + at - QPointF(c.fixedRadius, c.fixedRadius), QSizeF(2 * c.fixedRadius, 2 * c.fixedRadius));
    box |= QRectF(c.rollingCentre + at - QPointF(c.rollingRadius, c.rollingRadius),
                  QSizeF(2 * c.rollingRadius, 2 * c.rollingRadius));
    box |= QRectF(c.pen + at, QSizeF(0, 0));
    // Rounded outwards, then widened to leave room for the circles' strokes and their antialiased
    // edges.
    return box.toAlignedRect().adjusted(-4, -4, 4, 4);
}

void PictureBox::SetCircles(const std::optional<Circles>& circles)
{
    // Taken before the circles are replaced, so that the area repainted also covers where they
    // were and no trace is left.
    const QRect before = CirclesArea();
    m_circles = circles;
    const QRect area = before | CirclesArea();
    if (area.isEmpty())
        return;
    // Gone at once; a run's circles move with its frames.
    if (!m_circles)
        update(area);
    else
        FramePacer::Instance().Update(this, area);
}

void PictureBox::PaintCircles(QPainter& painter)
{
    if (!m_circles)
        return;
    const int b = m_surface.BorderPixels();
    const Circles& c = *m_circles;
    const QPointF at(b + 0.5, b + 0.5);
    painter.save();
    // A circle may reach beyond the drawing area; the clip keeps it off the border. The restore
    // below lifts it again before paintEvent draws the outline with the same painter.
    painter.setClipRect(rect().adjusted(b, b, -b, -b));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Grey on any paper, dashed so that it never passes for a drawn curve.
    QPen pen(QColor(0x80, 0x80, 0x80, 0xC0), 1.0, Qt::DashLine);
    painter.setPen(pen);
    painter.drawEllipse(c.centre + at, c.fixedRadius, c.fixedRadius);
    pen.setStyle(Qt::SolidLine);
    pen.setColor(QColor(0x30, 0x60, 0xC0, 0xD0));
    painter.setPen(pen);
    painter.drawEllipse(c.rollingCentre + at, c.rollingRadius, c.rollingRadius);
    pen.setColor(QColor(0xD0, 0x30, 0x30, 0xE0));
    painter.setPen(pen);
    painter.drawLine(c.rollingCentre + at, c.pen + at);
    painter.setBrush(pen.color());
    painter.drawEllipse(c.pen + at, 2.5, 2.5);
    painter.restore();
    ++m_circlesPaints;
}
