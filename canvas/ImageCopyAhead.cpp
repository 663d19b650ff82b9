// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/ImageCopyAhead.h"

#include "platform/Logging.h"

#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

namespace {

// Copies source into into, whose pages are already there, when their layouts agree.
QImage CopyInto(const QImage& source, QImage into)
{
    if (into.size() != source.size() || into.format() != source.format() || into.bytesPerLine() != source.bytesPerLine()
        || !into.isDetached())
        return source.copy();
    std::memcpy(into.bits(), source.constBits(), static_cast<size_t>(source.sizeInBytes()));
    return into;
}

} // namespace

ImageCopyAhead::~ImageCopyAhead()
{
    if (m_copy.valid())
        m_copy.wait();
}

void ImageCopyAhead::Settle()
{
    if (!m_copy.valid())
        return;
    m_made = m_copy.get();
}

void ImageCopyAhead::Start(const QImage& source)
{
    if (!m_source.isNull() && m_source.constBits() == source.constBits() && m_source.size() == source.size())
        return;
    Settle();
    // A copy of a buffer gone is the spare buffer of the next.
    if (!m_made.isNull()) {
        Recycle(std::move(m_made));
        m_made = QImage();
    }
    m_source = source;
    if (source.isNull())
        return;
    // A new buffer is allocated here rather than on the copying thread, whose allocator
    // would keep it apart from the canvases' memory; its pages are touched only there.
    QImage into = std::exchange(m_spare, QImage());
    if (into.size() != source.size() || into.format() != source.format())
        into = QImage(source.size(), source.format());
    try {
        m_copy = std::async(std::launch::async, CopyInto, source, std::move(into));
    } catch (const std::system_error& e) {
        // No thread: the next run copies the canvas itself, as it would without this.
        qCWarning(lcPictures) << "No thread to copy the canvas ahead:" << e.what();
        m_source = QImage();
    }
}

bool ImageCopyAhead::Ready() const
{
    return !m_made.isNull()
           || (m_copy.valid() && m_copy.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

QImage ImageCopyAhead::Take(const QImage& current)
{
    if (m_source.isNull() || m_source.constBits() != current.constBits() || m_source.size() != current.size()
        || !Ready())
        return QImage();
    Settle();
    m_source = QImage();
    return std::exchange(m_made, QImage());
}

void ImageCopyAhead::Recycle(QImage buffer)
{
    if (buffer.isDetached())
        m_spare = std::move(buffer);
}

void ImageCopyAhead::Drop()
{
    Settle();
    m_source = QImage();
    m_made = QImage();
    m_spare = QImage();
}
