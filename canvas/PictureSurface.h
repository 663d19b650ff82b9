// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/ImageCopyAhead.h"
#include "canvas/PenDot.h"
#include "platform/OleColor.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

// A retained raster picture box. The image is the drawing area inside the border;
// geometry (Left, Top, Width, Height) is the outer box in the container's twips.
class PictureSurface : public QObject
{
    Q_OBJECT

public:
    static constexpr int16_t kScaleUser = 0;
    static constexpr int16_t kScaleTwips = 1;
    static constexpr int16_t kScalePixels = 3;
    static constexpr int16_t kDrawModeCopyPen = 13;
    static constexpr int16_t kDrawModeNotXorPen = 10;
    static constexpr int32_t kSrcCopy = 0xCC0020;

    enum class LineKind { Segment, Box, FilledBox };

    explicit PictureSurface(const QString& name, int borderPixels = 0, QObject* parent = nullptr);

    const QString& Name() const { return m_name; }
    int BorderPixels() const { return m_border; }

    // Geometry, in the container's twips.
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void SetLeft(float twips);
    void SetTop(float twips);
    void SetWidth(float twips);
    void SetHeight(float twips);
    void Move(float left, float top);
    QRect GeometryPixels() const { return m_geometry; }
    void SetGeometryPixels(const QRect& outer);

    int InnerWidthPixels() const { return m_image.width(); }
    int InnerHeightPixels() const { return m_image.height(); }

    bool AutoRedraw() const { return m_autoRedraw; }
    void SetAutoRedraw(bool on) { m_autoRedraw = on; }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on) { m_autoSize = on; }

    // A copy of the persistent image. It shares the pixels until either side is written.
    QImage Image() const { return m_image; }
    // Read-only view of the persistent image, for painting and saving.
    const QImage& PersistentImage() const { return m_image; }
    // The picture as assigned; a snapshot keeps it whatever happens to the box afterwards.
    const QImage& Picture() const { return m_picture; }
    // The part of the picture that lies under the drawing and that Cls shows again.
    const QImage& Underlay() const { return m_underlay; }
    // Replaces the persistent image; an AutoSize box takes the picture's size.
    void SetPicture(const QImage& picture);
    // SetBackColor and SetPicture in one step, as a snapshot keeps them: nothing the
    // picture covers is filled first.
    void SetPictureOn(const QImage& picture, OleColor backColour)
    {
        m_backColor = backColour;
        SetPicture(picture);
    }

    OleColor BackColor() const { return m_backColor; }
    // Erases everything drawn, the assigned picture included, and shows the new colour.
    void SetBackColor(OleColor colour);
    OleColor ForeColor() const { return m_foreColor; }
    void SetForeColor(OleColor colour) { m_foreColor = colour; }
    // Erases drawn output back to the background colour and the assigned picture,
    // as far as the box has not been cropped or recoloured since.
    void Cls();
    // Cls, taking the buffer of other, just cleared to what Cls would paint here.
    void ClsAs(const PictureSurface& other)
    {
        m_image = other.m_image;
        m_currentX = 0;
        m_currentY = 0;
        ChangedAll();
    }

    int16_t ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(int16_t mode);
    float ScaleWidth() const { return m_scaleWidth; }
    float ScaleHeight() const { return m_scaleHeight; }
    void SetScaleWidth(float width);
    void SetScaleHeight(float height);

    int16_t DrawWidth() const { return m_drawWidth; }
    void SetDrawWidth(int16_t width);
    int16_t DrawMode() const { return m_drawMode; }
    void SetDrawMode(int16_t mode) { m_drawMode = mode; }

    // Makes the pixel buffer this surface's own again if a copy of the image still
    // shares it. Call before a stretch of SetPixelV calls; events may share it again.
    void PrepareDirectWrite()
    {
        // Always re-read: a fill or painter may have moved the buffer since.
        if (!m_image.isNull() && !m_image.isDetached())
            ++s_copiesOnWrite;
        m_image.detach();
        SyncBits();
    }
    // As PrepareDirectWrite on both, for a caller that then writes the same pixels to
    // both. When this surface shows the very buffer other holds, it lets go of it first,
    // so that other need not copy it, and then shares other's: one buffer takes the
    // writes of both.
    void PrepareDirectWriteWith(PictureSurface& other)
    {
        if (this != &other && m_image.constBits() == other.m_image.constBits() && m_image.size() == other.m_image.size()
            && m_image.format() == other.m_image.format()) {
            m_image = QImage();
            other.PrepareDirectWrite();
            m_image = other.m_image;
            SyncBits();
            return;
        }
        other.PrepareDirectWrite();
        PrepareDirectWrite();
    }
    // Replaces the image by another holding the same pixels, with nothing shown again:
    // a private copy made ahead, so that the next writes need not copy.
    void ReplaceWithEqual(const QImage& same)
    {
        m_image = same;
        SyncBits();
    }
    // How many times PrepareDirectWrite had to copy a shared buffer, in this process.
    static int CopiesOnWrite() { return s_copiesOnWrite; }

    // Sets one pixel of the drawing area, pixels from its top-left; off-canvas points are dropped.
    void SetPixelV(int32_t x, int32_t y, OleColor colour)
    {
        if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(m_width)
            || static_cast<uint32_t>(y) >= static_cast<uint32_t>(m_height))
            return;
        // A caller that made this buffer its own before a copy of it began may still store here.
        if (ImageCopyAhead::Reads(m_bits))
            ImageCopyAhead::StopReading(m_bits);
        reinterpret_cast<QRgb*>(m_bits + static_cast<qsizetype>(y) * m_stride)[x] = OleToRgb(colour);
        MarkDirty(x, y, x, y);
    }

    // The buffer as PrepareDirectWrite left it, for a loop that sets many pixels itself
    // and then says with MarkDrawn what it set.
    struct DirectPixels {
        uchar* bits;
        qsizetype stride;
        int width;
        int height;
    };
    DirectPixels Pixels() const { return {m_bits, m_stride, m_width, m_height}; }
    // Pixels set through Pixels(), a rectangle with both corners inclusive, for the next Refresh.
    void MarkDrawn(int x1, int y1, int x2, int y2) { MarkDirty(x1, y1, x2, y2); }

    // The rows of the round dot of the current DrawWidth.
    const std::vector<DotRow>& DotRows() const { return m_dot; }
    // Whether PSet centres and clips its dots here exactly as it does on other.
    bool DotsAsOn(const PictureSurface& other) const
    {
        return m_scaleMode == other.m_scaleMode && m_scaleWidth == other.m_scaleWidth
               && m_scaleHeight == other.m_scaleHeight && m_image.size() == other.m_image.size()
               && m_drawWidth == other.m_drawWidth;
    }

    // A round dot of DrawWidth pixels centred on (x, y), in scale units.
    void PSet(float x, float y, OleColor colour);
    // The pixel PSet centres its dot on; inline for the per-point test of a run.
    QPoint DotCentre(float x, float y) const
    {
        if (m_scaleMode == kScalePixels)
            return ::DotCentre(x, y);
        return ::DotCentre(ToPixelX(x), ToPixelY(y));
    }
    // Whether DotCentre rounds x and y themselves, unscaled.
    bool DotCentresInPixels() const { return m_scaleMode == kScalePixels; }
    OleColor Point(float x, float y) const;
    void Line(float x1, float y1, float x2, float y2, OleColor colour, LineKind kind = LineKind::Segment);

    float CurrentX() const { return m_currentX; }
    float CurrentY() const { return m_currentY; }
    void SetCurrentX(float x) { m_currentX = x; }
    void SetCurrentY(float y) { m_currentY = y; }
    const QFont& Font() const { return m_font; }
    void SetFont(const QFont& font) { m_font = font; }
    float TextWidth(const QString& text) const;
    float TextHeight(const QString& text) const;
    // Prints text at CurrentX, CurrentY in ForeColor; then moves to the next line.
    void Print(const QString& text);

    // Copies a picture at (x, y) in scale units, at its own size.
    void PaintPicture(const QImage& picture, float x, float y);
    // Copies a picture stretched to width x height scale units.
    void PaintPicture(const QImage& picture, float x, float y, float width, float height);

    // Shows whatever was drawn since the last refresh.
    void Refresh();

Q_SIGNALS:
    // Part of the drawing area (pixels) that must be shown again.
    void Changed(const QRect& area);
    void GeometryChanged();

private:
    void ResizeImage(int innerWidth, int innerHeight);
    void ImageReplaced();
    // m_bits follows the image's buffer, which a painter or a fill moves when they
    // detach it; writing through m_bits needs PrepareDirectWrite first.
    void SyncBits()
    {
        m_bits = const_cast<uchar*>(m_image.constBits());
        m_stride = m_image.bytesPerLine();
        m_width = m_image.width();
        m_height = m_image.height();
    }
    void UpdateScale();
    void MarkDirty(int x1, int y1, int x2, int y2)
    {
        if (x1 < m_dirtyLeft)
            m_dirtyLeft = x1;
        if (y1 < m_dirtyTop)
            m_dirtyTop = y1;
        if (x2 > m_dirtyRight)
            m_dirtyRight = x2;
        if (y2 > m_dirtyBottom)
            m_dirtyBottom = y2;
    }
    void ChangedAll();
    double ToPixelX(float x) const;
    double ToPixelY(float y) const;
    void FillDot(int cx, int cy, OleColor colour);

    QString m_name;
    int m_border = 0;
    QRect m_geometry; // outer box, container pixels
    QImage m_image;
    QImage m_picture;
    QImage m_underlay; // the part of m_picture that Cls shows
    uchar* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0; // of m_image, kept beside m_bits for the per-point bounds test
    int m_height = 0;
    bool m_autoRedraw = false;
    bool m_autoSize = false;
    OleColor m_backColor = 0x00FFFFFF;
    OleColor m_foreColor = 0;
    int16_t m_scaleMode = kScaleTwips;
    float m_scaleWidth = 0;
    float m_scaleHeight = 0;
    int16_t m_drawWidth = 1;
    int16_t m_drawMode = kDrawModeCopyPen;
    float m_currentX = 0;
    float m_currentY = 0;
    QFont m_font;
    std::vector<DotRow> m_dot;
    int m_dirtyLeft;
    int m_dirtyTop;
    int m_dirtyRight;
    int m_dirtyBottom;
    static inline int s_copiesOnWrite = 0;
};
