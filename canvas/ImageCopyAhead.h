// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "platform/Job.h"

#include <QImage>

#include <atomic>
#include <memory>

// A private copy of an image, made by a job while the window is idle, so that an Undo
// snapshot and the run after it cost no copy of the canvas: the snapshot keeps the
// canvas's buffer and the canvas goes on in the copy.
//
// While this holds a buffer, written in place it would make the copy stale, or race the
// job reading it. Every write through a QImage copies a shared buffer first, so only a
// surface's direct stores can: they ask Reads() before each and call StopReading() when
// it says yes, which stops the job, waits for it and forgets the copy. All on the
// interface thread, the one thread that owns the canvases.
class ImageCopyAhead
{
public:
    ImageCopyAhead() = default;
    // Stops and waits for a copy under way.
    ~ImageCopyAhead();
    ImageCopyAhead(const ImageCopyAhead&) = delete;
    ImageCopyAhead& operator=(const ImageCopyAhead&) = delete;

    // Starts copying source, unless the copy under way or made is already of its buffer.
    void Start(const QImage& source);
    // Whether the copy of current's buffer is made.
    bool Ready(const QImage& current) const;
    // The copy of current's buffer, waiting for a copy under way to finish; a null image
    // when there is none or current has moved on. The copy is no longer this one's.
    QImage Take(const QImage& current);
    // A buffer nobody else holds, for the next copy to be made into rather than mapped afresh.
    void Recycle(QImage buffer);
    // Stops a copy under way and forgets the copy made, keeping its memory as the spare.
    void Stop();
    // Lets go of the image, the copy and the spare buffer: before work that replaces the
    // canvas, so that neither it nor its copy is kept beside the new one.
    void Drop();

    // Whether a copy is under way or made of the buffer at bits; for a store into it.
    static bool Reads(const uchar* bits) { return bits != nullptr && s_reading.load(std::memory_order_relaxed) == bits; }
    // Before a store into the buffer at bits: the copy of it is stopped and forgotten.
    static void StopReading(const uchar* bits);

private:
    // Whether the copy under way or made is of image's buffer.
    bool Of(const QImage& image) const
    {
        return !m_source.isNull() && m_source.constBits() == image.constBits() && m_source.size() == image.size();
    }
    // Waits for the job; keeps its target as the copy made when it ran to the end.
    void Settle();

    QImage m_source;
    // What the job copies into: only the job touches its pixels until it has ended.
    QImage m_target;
    std::unique_ptr<Job<bool>> m_job;
    bool m_made = false;
    QImage m_spare;
    // The one instance whose source is s_reading, and that buffer's pixels.
    static inline std::atomic<const uchar*> s_reading{nullptr};
    static inline ImageCopyAhead* s_owner = nullptr;
};
