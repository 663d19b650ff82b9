// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/ImageCopyAhead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Rows copied between two looks at Cancel: a stop waits for at most this much.
constexpr int kRowsAtOnce = 64;

} // namespace

ImageCopyAhead::~ImageCopyAhead()
{
    Drop();
}

void ImageCopyAhead::Settle()
{
    if (!m_job)
        return;
    m_made = m_job->Result();
    m_job.reset();
}

void ImageCopyAhead::Stop()
{
    if (m_job)
        m_job->Cancel();
    Settle();
    m_made = false;
    if (s_owner == this) {
        s_owner = nullptr;
        s_reading.store(nullptr, std::memory_order_relaxed);
    }
    m_source = QImage();
    Recycle(std::exchange(m_target, QImage()));
}

void ImageCopyAhead::Start(const QImage& source)
{
    if (Of(source))
        return;
    Stop();
    if (source.isNull() || source.sizeInBytes() <= 0)
        return;
    // Another window's copy of the same buffer would be stopped by nobody.
    if (s_owner != nullptr && s_owner != this)
        s_owner->Stop();
    // The target is allocated here rather than on the job's thread, whose allocator would
    // keep it apart from the canvases' memory; a recycled one has its pages already.
    QImage target = std::exchange(m_spare, QImage());
    if (target.size() != source.size() || target.format() != source.format()
        || target.bytesPerLine() != source.bytesPerLine())
        target = QImage(source.size(), source.format());
    if (target.isNull() || target.bytesPerLine() != source.bytesPerLine())
        return;
    m_source = source;
    m_target = std::move(target);
    s_owner = this;
    s_reading.store(m_source.constBits(), std::memory_order_relaxed);
    // Both pointers are taken here: the job never touches a QImage.
    const uchar* from = m_source.constBits();
    uchar* into = m_target.bits();
    const auto rowBytes = static_cast<size_t>(m_source.bytesPerLine());
    const int rows = m_source.height();
    m_job = std::make_unique<Job<bool>>([from, into, rowBytes, rows](JobProgress& progress) {
        for (int y = 0; y < rows; y += kRowsAtOnce) {
            if (progress.Cancelled())
                return false;
            const int n = std::min(kRowsAtOnce, rows - y);
            std::memcpy(into + y * rowBytes, from + y * rowBytes, n * rowBytes);
        }
        return true;
    });
}

bool ImageCopyAhead::Ready(const QImage& current) const
{
    return Of(current) && (m_made || (m_job && m_job->Finished()));
}

QImage ImageCopyAhead::Take(const QImage& current)
{
    if (!Of(current))
        return QImage();
    Settle();
    QImage made = m_made ? std::exchange(m_target, QImage()) : QImage();
    Stop();
    return made;
}

void ImageCopyAhead::Recycle(QImage buffer)
{
    if (!buffer.isNull() && buffer.isDetached())
        m_spare = std::move(buffer);
}

void ImageCopyAhead::Drop()
{
    Stop();
    m_spare = QImage();
}

void ImageCopyAhead::StopReading(const uchar* bits)
{
    if (s_owner != nullptr && Reads(bits))
        s_owner->Stop();
}
