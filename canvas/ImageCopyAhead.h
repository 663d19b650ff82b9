// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QImage>

#include <future>

// A private copy of an image, made on a thread of its own while the window is idle, so
// that an Undo snapshot and the run after it cost no copy of the canvas: the snapshot
// keeps the canvas's buffer and the canvas goes on in the copy.
//
// The copy holds the pixels of the buffer it was made from for as long as this keeps a
// reference to that buffer: whoever writes to a shared image copies it first, so a
// canvas that still shows that very buffer still holds those pixels.
class ImageCopyAhead
{
public:
    ImageCopyAhead() = default;
    // Waits for a copy under way.
    ~ImageCopyAhead();
    ImageCopyAhead(const ImageCopyAhead&) = delete;
    ImageCopyAhead& operator=(const ImageCopyAhead&) = delete;

    // Starts copying source, unless the copy under way or made is already of its buffer.
    void Start(const QImage& source);
    // Whether a copy has been started and is finished.
    bool Ready() const;
    // The finished copy of current's buffer, given up by this; a null image when there is
    // none yet or current has moved on.
    QImage Take(const QImage& current);
    // A buffer nobody else holds, for the next copy to be made into rather than mapped afresh.
    void Recycle(QImage buffer);
    // Lets go of the image, the copy and the spare buffer, once a copy under way is done: before
    // work that replaces the canvas, so that neither it nor its copy is kept beside the new one.
    void Drop();

private:
    // The result of a finished copy, its buffer kept for the next one.
    void Settle();

    QImage m_source;
    std::future<QImage> m_copy;
    QImage m_made;
    QImage m_spare;
};
