// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <optional>

// What one printed page shows: its size and where its one picture landed, in
// points from the page's top-left corner, with the picture's decoded pixels.
struct PrintedPage {
    QSizeF media;
    QRectF placed;
    // Stays null when the picture is stored with a filter other than FlateDecode.
    QImage image;
    QByteArray filter;
};

inline QByteArray Inflate(const QByteArray& data, qsizetype expected)
{
    // qUncompress wants the expected size in front, big-endian.
    const auto n = static_cast<quint32>(qMax<qsizetype>(expected, 1024));
    QByteArray framed;
    // For 65536 (0x00010000) the four bytes are 0, 1, 0, 0.
    framed.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return qUncompress(framed + data);
}

// Reads the page a PDF printer wrote: enough of the file format for one image on one page.
inline std::optional<PrintedPage> ReadPage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray pdf = file.readAll();
    PrintedPage page;
    // Takes only a page box that starts at 0 0, so that its last two numbers are the width and
    // height.
    const QRegularExpression media(QStringLiteral(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])"));
    const auto m = media.match(QString::fromLatin1(pdf));
    if (!m.hasMatch())
        return std::nullopt;
    page.media = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());

    QByteArray content;
    // The lookahead ends the dictionary at the first ">>" followed by "stream", so nested
    // dictionaries stay inside the capture.
    const QRegularExpression object(QStringLiteral(R"((\d+) 0 obj\n<<\n?((?:(?!>>\nstream).)*)>>\nstream\n)"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromLatin1(pdf);
    auto it = object.globalMatch(text);
    while (it.hasNext()) {
        const auto o = it.next();
        const QString dict = o.captured(2);
        // Gives the digits after a key, and " 0 R" as the second string when they name another
        // object. "/Length 345" gives "345" and an empty string, "/Length 12 0 R" gives "12" and "
        // 0 R".
        const auto number = [&dict](const QString& key) {
            const auto k = QRegularExpression(QLatin1Char('/') + key + QStringLiteral(R"( (\d+)( 0 R)?)")).match(dict);
            return k.hasMatch() ? std::optional<QStringList>(QStringList{k.captured(1), k.captured(2)}) : std::nullopt;
        };
        const auto length = number(QStringLiteral("Length"));
        if (!length)
            return std::nullopt;
        qsizetype size = length->at(0).toLongLong();
        if (!length->at(1).isEmpty()) {
            // An indirect length: "n 0 obj", the number, "endobj".
            const QString lengthObject = QStringLiteral("\n") + length->at(0) + QStringLiteral(R"( 0 obj\n(\d+)\n)");
            const auto ref = QRegularExpression(lengthObject).match(text);
            if (!ref.hasMatch())
                return std::nullopt;
            size = ref.captured(1).toLongLong();
        }
        // Latin-1 turns each byte into one character, so a position in the text is also the byte
        // position in the file.
        const QByteArray data = pdf.mid(o.capturedEnd(), size);
        const bool flate = dict.contains(QLatin1String("/FlateDecode"));
        if (dict.contains(QLatin1String("/Subtype /Image"))) {
            const int w = number(QStringLiteral("Width"))->at(0).toInt();
            const int h = number(QStringLiteral("Height"))->at(0).toInt();
            const bool gray = dict.contains(QLatin1String("/DeviceGray"));
            page.filter = flate ? QByteArray("FlateDecode") : QByteArray("other");
            // The filter is already noted; the pixels are left undecoded and the scan goes on to
            // the page's drawing commands.
            if (!flate)
                continue;
            const QByteArray raw = Inflate(data, qsizetype(w) * h * 3);
            page.image = QImage(w, h, QImage::Format_RGB32);
            // Bytes per pixel: one grey value, or red, green and blue.
            const int step = gray ? 1 : 3;
            if (raw.size() < qsizetype(w) * h * step)
                return std::nullopt;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Rows follow each other without padding: with w = 10 and three bytes per
                    // pixel, pixel (2, 1) starts at byte (10 + 2) * 3 = 36.
                    const auto* p = reinterpret_cast<const uchar*>(raw.constData()) + (qsizetype(y) * w + x) * step;
                    page.image.setPixel(x, y, gray ? qRgb(p[0], p[0], p[0]) : qRgb(p[0], p[1], p[2]));
                }
        } else if (flate) {
            const QByteArray stream = Inflate(data, 1 << 16);
            // "Do" paints an image, so a stream with it is taken as the page's content; a later
            // one replaces an earlier one.
            if (stream.contains(" Do"))
                content = stream;
        }
    }
    if (content.isEmpty())
        return std::nullopt;

    // Follow the transformation matrices to the one image drawn.
    QList<QTransform> saved;
    QTransform ctm;
    QList<double> operands;
    std::optional<QTransform> drawn;
    // Operands come before their operator in PDF, so numbers are gathered until a word arrives
    // that uses or drops them.
    for (const QByteArray& token : content.simplified().split(' ')) {
        bool isNumber = false;
        const double v = token.toDouble(&isNumber);
        if (isNumber) {
            operands << v;
            continue;
        }
        if (token == "q") {
            saved << ctm;
        } else if (token == "Q" && !saved.isEmpty()) {
            ctm = saved.takeLast();
        } else if (token == "cm" && operands.size() >= 6) {
            const auto a = operands.mid(operands.size() - 6);
            // QTransform applies the left factor first, as PDF asks of a new matrix. After "1 0 0
            // 1 10 0 cm" and "2 0 0 2 0 0 cm", point (1, 1) is doubled to (2, 2) and then moved to
            // (12, 2).
            ctm = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]) * ctm;
        } else if (token == "Do") {
            if (drawn)
                return std::nullopt; // one picture only
            drawn = ctm;
        }
        // Every word that is no number ends the operand list, names such as an image's included.
        operands.clear();
    }
    if (!drawn)
        return std::nullopt;
    // PDF draws an image into the unit square, so the mapped square is where it lies on the page.
    const QRectF unit = drawn->mapRect(QRectF(0, 0, 1, 1));
    // PDF counts y upwards from the bottom edge. On a page 842 high, a picture from y = 700 to 800
    // gets its top at 842 - 800 = 42.
    page.placed = QRectF(unit.left(), page.media.height() - unit.bottom(), unit.width(), unit.height());
    return page;
}
