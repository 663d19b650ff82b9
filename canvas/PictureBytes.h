// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArrayView>
#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QtEndian>

// Helpers shared by the picture readers. Internal to gyrano_pictures.
namespace PictureBytes {

// Bounds-checked little-endian view of a file's bytes. Every offset is 64-bit
// so that sums of header fields cannot wrap; callers test has() before reading.
class Bytes
{
public:
    explicit Bytes(QByteArrayView data)
        : m_data(reinterpret_cast<const uchar*>(data.data()))
        , m_size(data.size())
    {}

    qint64 size() const { return m_size; }
    bool has(qint64 pos, qint64 count) const
    {
        return pos >= 0 && count >= 0 && pos <= m_size && count <= m_size - pos;
    }
    const uchar* at(qint64 pos) const { return m_data + pos; }
    quint8 u8(qint64 pos) const { return m_data[pos]; }
    quint16 u16(qint64 pos) const { return qFromLittleEndian<quint16>(m_data + pos); }
    qint16 i16(qint64 pos) const { return qFromLittleEndian<qint16>(m_data + pos); }
    quint32 u32(qint64 pos) const { return qFromLittleEndian<quint32>(m_data + pos); }
    qint32 i32(qint64 pos) const { return qFromLittleEndian<qint32>(m_data + pos); }
    QByteArrayView view(qint64 pos, qint64 count) const
    {
        return QByteArrayView(reinterpret_cast<const char*>(m_data + pos), count);
    }

private:
    const uchar* m_data;
    qint64 m_size;
};

inline QString tr(const char* text)
{
    return QCoreApplication::translate("PictureFile", text);
}

// Sets *error (when given) and returns a null image, for one-line refusals.
template <typename T>
T refuse(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return T();
}

// One straight (non-premultiplied) ARGB pixel painted onto white.
inline QRgb overWhite(QRgb c)
{
    const int a = qAlpha(c);
    auto blend = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(blend(qRed(c)), blend(qGreen(c)), blend(qBlue(c)));
}

// Any decoded image as opaque RGB32, with its transparent parts painted onto
// white the same way for every format.
inline QImage flattenOntoWhite(const QImage& image)
{
    if (image.isNull())
        return QImage();
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return QImage();
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = overWhite(line[x]);
    }
    out.reinterpretAsFormat(QImage::Format_RGB32);
    return out;
}

} // namespace PictureBytes
