// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/PictureSurface.h"

#include "platform/Twips.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

// Keeps a drawing area as an RGB32 image and offers drawing, text and pictures on it in a choice
// of scales. The outer geometry includes the border; resizing it resizes the image to what lies
// inside. Dots and filled boxes are stored straight through m_bits, while the rest is drawn with
// QPainter, so the pointers must be renewed whenever the image's buffer may have changed. Changes
// gather in one dirty rectangle, which Refresh sends out as Changed. The underlay is what Cls
// restores after a picture was set.
PictureSurface::PictureSurface(const QString& name, int borderPixels, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_border(borderPixels)
    , m_geometry(0, 0, 2 * borderPixels, 2 * borderPixels)
{
    // Left beyond right and top beyond bottom mean that nothing is dirty, which is how Refresh
    // recognises it.
    m_dirtyLeft = INT_MAX;
    m_dirtyTop = INT_MAX;
    m_dirtyRight = INT_MIN;
    m_dirtyBottom = INT_MIN;
    m_image = QImage(0, 0, QImage::Format_RGB32);
    SetDrawWidth(1);
    ImageReplaced();
}

float PictureSurface::Left() const
{
    return PixelsToTwipsX(m_geometry.x());
}

float PictureSurface::Top() const
{
    return PixelsToTwipsY(m_geometry.y());
}

float PictureSurface::Width() const
{
    return PixelsToTwipsX(m_geometry.width());
}

float PictureSurface::Height() const
{
    return PixelsToTwipsY(m_geometry.height());
}

// Geometry is kept in whole pixels, so Left() gives back the twips of the pixel chosen, which may
// differ from the value set. The other setters work alike.
void PictureSurface::SetLeft(float twips)
{
    SetGeometryPixels(QRect(TwipsToPixelsX(twips), m_geometry.y(), m_geometry.width(), m_geometry.height()));
}

void PictureSurface::SetTop(float twips)
{
    SetGeometryPixels(QRect(m_geometry.x(), TwipsToPixelsY(twips), m_geometry.width(), m_geometry.height()));
}

void PictureSurface::SetWidth(float twips)
{
    SetGeometryPixels(QRect(m_geometry.x(), m_geometry.y(), TwipsToPixelsX(twips), m_geometry.height()));
}

void PictureSurface::SetHeight(float twips)
{
    SetGeometryPixels(QRect(m_geometry.x(), m_geometry.y(), m_geometry.width(), TwipsToPixelsY(twips)));
}

void PictureSurface::Move(float left, float top)
{
    SetGeometryPixels(QRect(TwipsToPixelsX(left), TwipsToPixelsY(top), m_geometry.width(), m_geometry.height()));
}

void PictureSurface::SetGeometryPixels(const QRect& outer)
{
    // At least both borders, so the inner size is never negative: with a border of 2, a width of 3
    // becomes 4 and the image is 0 wide.
    const QRect fixed(outer.x(), outer.y(), std::max(outer.width(), 2 * m_border),
                      std::max(outer.height(), 2 * m_border));
    if (fixed == m_geometry)
        return;
    const bool resized = fixed.size() != m_geometry.size();
    // Stored before the image is resized, because ResizeImage emits Changed and its receivers may
    // read the geometry. GeometryChanged follows once the image fits.
    m_geometry = fixed;
    if (resized)
        ResizeImage(fixed.width() - 2 * m_border, fixed.height() - 2 * m_border);
    Q_EMIT GeometryChanged();
}

// Keeps the old drawing at the top left. Going from 100 x 80 to 120 x 60 fills columns 100 to 119
// with the back colour and loses rows 60 to 79.
void PictureSurface::ResizeImage(int innerWidth, int innerHeight)
{
    if (innerWidth == m_image.width() && innerHeight == m_image.height())
        return;
    QImage grown(innerWidth, innerHeight, QImage::Format_RGB32);
    grown.fill(OleToRgb(m_backColor));
    if (!m_image.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, m_image);
    }
    m_image = grown;
    // What Cls brings back is cropped with the box and never grows back.
    if (m_underlay.width() > innerWidth || m_underlay.height() > innerHeight)
        m_underlay = m_underlay.copy(0, 0, std::min(m_underlay.width(), innerWidth),
                                     std::min(m_underlay.height(), innerHeight));
    ImageReplaced();
    ChangedAll();
}

// Needed whenever m_image is replaced by one of another size or buffer: m_bits would still point
// into the old pixels, and the scale would still follow the old size.
void PictureSurface::ImageReplaced()
{
    SyncBits();
    UpdateScale();
}

// A user scale is left alone, so a resize stretches its units: a width of 100 units over 200
// pixels is 2 pixels a unit, and 4 after growing to 400.
void PictureSurface::UpdateScale()
{
    switch (m_scaleMode) {
    case kScaleTwips:
        m_scaleWidth = PixelsToTwipsX(m_image.width());
        m_scaleHeight = PixelsToTwipsY(m_image.height());
        break;
    case kScalePixels:
        m_scaleWidth = static_cast<float>(m_image.width());
        m_scaleHeight = static_cast<float>(m_image.height());
        break;
    default:
        break;
    }
}

// A null picture removes the present one. Without auto-size the box keeps its size, and Cls crops
// a larger picture or surrounds a smaller one with the back colour.
void PictureSurface::SetPicture(const QImage& picture)
{
    // Shared with the caller's image until one of them is written.
    m_picture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    m_underlay = m_picture;
    if (m_autoSize && !m_picture.isNull()) {
        // Taking the picture first spares resizing the old image only to cover it.
        m_image = m_picture;
        ImageReplaced();
        // ResizeImage finds the image already at this size and returns at once, so only the
        // geometry changes here.
        SetGeometryPixels(
            QRect(m_geometry.topLeft(), QSize(m_picture.width() + 2 * m_border, m_picture.height() + 2 * m_border)));
    }
    Cls();
}

// Erases the drawing too. m_picture stays set, but with the underlay gone Cls no longer brings it
// back.
void PictureSurface::SetBackColor(OleColor colour)
{
    m_backColor = colour;
    m_underlay = QImage();
    Cls();
}

void PictureSurface::Cls()
{
    if (!m_underlay.isNull() && m_underlay.size() == m_image.size()) {
        // The picture covers the whole drawing area: share it rather than copy it.
        m_image = m_underlay;
        ImageReplaced();
    } else if (!m_image.isNull()) {
        // Every pixel is painted over: a shared buffer is left to its other holders, not copied.
        if (!m_image.isDetached())
            m_image = QImage(m_image.size(), m_image.format());
        m_image.fill(OleToRgb(m_backColor));
        if (!m_underlay.isNull()) {
            QPainter painter(&m_image);
            painter.drawImage(0, 0, m_underlay);
        }
    }
    m_currentX = 0;
    m_currentY = 0;
    ChangedAll();
}

// Choosing the user scale here keeps the present width and height as its starting values.
void PictureSurface::SetScaleMode(int16_t mode)
{
    m_scaleMode = mode;
    UpdateScale();
}

// Switches both axes to the user scale; the height keeps the number it had under the previous mode
// until it is set as well.
void PictureSurface::SetScaleWidth(float width)
{
    m_scaleMode = kScaleUser;
    m_scaleWidth = width;
}

void PictureSurface::SetScaleHeight(float height)
{
    m_scaleMode = kScaleUser;
    m_scaleHeight = height;
}

// The rows are worked out once here, so that PSet only has to walk them for each dot.
void PictureSurface::SetDrawWidth(int16_t width)
{
    m_drawWidth = std::max<int16_t>(width, 1);
    m_dot = DotRowsFor(m_drawWidth);
}

// With a scale width of 1000 over 500 pixels, 250 becomes 125. The scale has no offset, so lengths
// convert the same way as positions. A zero scale would divide by zero and is passed through as
// pixels.
double PictureSurface::ToPixelX(float x) const
{
    if (m_scaleMode == kScalePixels || m_scaleWidth == 0)
        return x;
    return static_cast<double>(x) * m_image.width() / static_cast<double>(m_scaleWidth);
}

double PictureSurface::ToPixelY(float y) const
{
    if (m_scaleMode == kScalePixels || m_scaleHeight == 0)
        return y;
    return static_cast<double>(y) * m_image.height() / static_cast<double>(m_scaleHeight);
}

// The stores have no check of their own: they stay inside the buffer because the rows are cut to
// m_width and m_height, which must therefore match m_bits. The caller has to run
// PrepareDirectWrite first.
void PictureSurface::FillDot(int cx, int cy, OleColor colour)
{
    const QRgb rgb = OleToRgb(colour);
    ForEachClippedDotRow(m_dot.data(), m_dot.size(), cx, cy, m_width, m_height, [&](int y, int x1, int x2) {
        QRgb* line = reinterpret_cast<QRgb*>(m_bits + static_cast<qsizetype>(y) * m_stride);
        // Row ends are inclusive and std::fill's end is not, hence the one added.
        std::fill(line + x1, line + x2 + 1, rgb);
        MarkDirty(x1, y, x2, y);
    });
}

void PictureSurface::PSet(float x, float y, OleColor colour)
{
    const QPoint c = DotCentre(x, y);
    // A store through m_bits bypasses QImage's own copying of shared buffers, so this has to come
    // before it.
    PrepareDirectWrite();
    if (m_drawWidth == 1)
        SetPixelV(c.x(), c.y(), colour);
    else
        FillDot(c.x(), c.y(), colour);
}

// Rounds to the nearest pixel, halves to even, and answers -1 outside the image, which includes
// every position on a null one.
OleColor PictureSurface::Point(float x, float y) const
{
    const int px = static_cast<int>(std::lrint(ToPixelX(x)));
    const int py = static_cast<int>(std::lrint(ToPixelY(y)));
    if (!m_image.valid(px, py))
        return -1;
    return RgbToOle(m_image.pixel(px, py));
}

void PictureSurface::Line(float x1, float y1, float x2, float y2, OleColor colour, LineKind kind)
{
    if (m_image.isNull())
        return;
    const double px1 = ToPixelX(x1);
    const double py1 = ToPixelY(y1);
    const double px2 = ToPixelX(x2);
    const double py2 = ToPixelY(y2);
    if (kind == LineKind::FilledBox) {
        // Right and bottom are left out: from 2 to 5 fills columns 2, 3 and 4. Boxes that share an
        // edge thus never overlap, which matters in not-XOR mode, where a pixel covered twice
        // turns back.
        const int left = std::clamp(static_cast<int>(std::lrint(std::min(px1, px2))), 0, m_image.width());
        const int right = std::clamp(static_cast<int>(std::lrint(std::max(px1, px2))), 0, m_image.width());
        const int top = std::clamp(static_cast<int>(std::lrint(std::min(py1, py2))), 0, m_image.height());
        const int bottom = std::clamp(static_cast<int>(std::lrint(std::max(py1, py2))), 0, m_image.height());
        if (left >= right || top >= bottom)
            return;
        const QRgb pen = OleToRgb(colour);
        PrepareDirectWrite();
        for (int y = top; y < bottom; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(m_bits + static_cast<qsizetype>(y) * m_stride);
            // In not-XOR mode a white pen leaves the screen as it is and a black one inverts it;
            // drawing the same box again restores what was there.
            for (int x = left; x < right; ++x) {
                // Not-XOR: NOT (pen XOR screen), on the colour bits only.
                line[x] = m_drawMode == kDrawModeNotXorPen ? (0xFF000000u | (~(pen ^ line[x]) & 0x00FFFFFFu)) : pen;
            }
        }
        // Only marked here, so the box goes out with the next Refresh, unlike the lines and frames
        // below, which ChangedAll sends at once.
        MarkDirty(left, top, right - 1, bottom - 1);
        return;
    }
    // Opening a painter on a shared image gives it a buffer of its own, so m_bits may be out of
    // date until ChangedAll renews it.
    QPainter painter(&m_image);
    QPen pen(QColor::fromRgb(OleToRgb(colour)), m_drawWidth, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    if (m_drawMode == kDrawModeNotXorPen)
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    if (kind == LineKind::Box)
        painter.drawRect(QRectF(QPointF(px1, py1), QPointF(px2, py2)).normalized());
    else
        painter.drawLine(QPointF(px1, py1), QPointF(px2, py2));
    // Ended first, so that no painter is active on the image while ChangedAll renews the pointers
    // and the receivers of Changed read it.
    painter.end();
    ChangedAll();
}

// The reverse of ToPixelX: 40 pixels of text at 1000 units over 500 pixels measure 80 units.
float PictureSurface::TextWidth(const QString& text) const
{
    const double px = QFontMetricsF(m_font).horizontalAdvance(text);
    if (m_scaleMode == kScalePixels || m_image.width() == 0)
        return static_cast<float>(px);
    return static_cast<float>(px * static_cast<double>(m_scaleWidth) / m_image.width());
}

// The font's line height, whatever the text, so line breaks in it add nothing.
float PictureSurface::TextHeight(const QString&) const
{
    const double px = QFontMetricsF(m_font).height();
    if (m_scaleMode == kScalePixels || m_image.height() == 0)
        return static_cast<float>(px);
    return static_cast<float>(px * static_cast<double>(m_scaleHeight) / m_image.height());
}

void PictureSurface::Print(const QString& text)
{
    if (m_image.isNull())
        return;
    QPainter painter(&m_image);
    // Text is drawn in solid pixels of the fore colour, as a picture box prints it;
    // the progress bar's not-XOR then turns it exactly yellow under the bar.
    QFont font = m_font;
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(QColor::fromRgb(OleToRgb(m_foreColor)));
    const QFontMetricsF metrics(m_font);
    // The current position is the top left of the text, but drawText wants the baseline, so the
    // ascent is added.
    painter.drawText(QPointF(ToPixelX(m_currentX), ToPixelY(m_currentY) + metrics.ascent()), text);
    painter.end();
    // The next Print starts at the left edge one line lower, in scale units.
    m_currentX = 0;
    m_currentY = m_currentY + TextHeight(text);
    ChangedAll();
}

void PictureSurface::PaintPicture(const QImage& picture, float x, float y)
{
    if (m_image.isNull() || picture.isNull())
        return;
    // The format has to match as well, since the direct stores treat the buffer as 32-bit pixels.
    // Any other picture is painted over the present content, which shows through its transparent
    // parts.
    if (ToPixelX(x) == 0 && ToPixelY(y) == 0 && picture.size() == m_image.size()
        && picture.format() == QImage::Format_RGB32) {
        // An opaque picture that covers the whole area replaces it: share it.
        m_image = picture;
        ImageReplaced();
        ChangedAll();
        return;
    }
    QPainter painter(&m_image);
    painter.drawImage(QPointF(ToPixelX(x), ToPixelY(y)), picture);
    painter.end();
    ChangedAll();
}

// Stretches the picture to the given size, which is in scale units like the position.
void PictureSurface::PaintPicture(const QImage& picture, float x, float y, float width, float height)
{
    if (m_image.isNull() || picture.isNull())
        return;
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(ToPixelX(x), ToPixelY(y), ToPixelX(width), ToPixelY(height)), picture);
    painter.end();
    ChangedAll();
}

void PictureSurface::ChangedAll()
{
    // Comes first, since the drawing just done may have moved the image to another buffer.
    SyncBits();
    MarkDirty(0, 0, m_image.width() - 1, m_image.height() - 1);
    Refresh();
}

void PictureSurface::Refresh()
{
    if (m_dirtyLeft > m_dirtyRight || m_dirtyTop > m_dirtyBottom)
        return;
    const QRect area(QPoint(m_dirtyLeft, m_dirtyTop), QPoint(m_dirtyRight, m_dirtyBottom));
    // Emptied before the signal, so that whatever a receiver draws in reply starts a new area
    // instead of being wiped afterwards.
    m_dirtyLeft = INT_MAX;
    m_dirtyTop = INT_MAX;
    m_dirtyRight = INT_MIN;
    m_dirtyBottom = INT_MIN;
    Q_EMIT Changed(area);
}
