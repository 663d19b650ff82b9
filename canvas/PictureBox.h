// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QWidget>

class PictureSurface;

// Shows a PictureSurface where its geometry says, inside a sunken border when it has one.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    PictureBox(PictureSurface& surface, QWidget* parent);

    PictureSurface& Surface() { return m_surface; }

Q_SIGNALS:
    // Pointer events in the surface's pixels, from the top-left of its drawing area.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF pixels);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF pixels);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF pixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FollowGeometry();
    QPointF ToSurface(const QPointF& widgetPos) const;

    PictureSurface& m_surface;
};
