// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "core/CurveGeometry.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRectF>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QXmlStreamReader>

#include <charconv>

// What the tests read back from an exported SVG.
struct SvgPolyline {
    QString layer; // inkscape:label of the layer it sits in
    QString stroke; // "#rrggbb" of that layer
    QString width; // stroke-width on the polyline itself (pen mode) or on its run
    QRectF runClip; // the run's clip rectangle in vertex space; null when none
    QList<QByteArray> x; // vertex coordinates as written
    QList<QByteArray> y;
};

struct SvgDocument {
    // False when the XML is broken; the other fields then hold what was read before the error.
    bool ok = false;
    QSize size;
    QString background;
    int layers = 0;
    int images = 0;
    QList<SvgPolyline> polylines;
};

// std::from_chars takes a dot as the decimal separator whatever the locale, so tests that switch
// locales read the same numbers. Text that starts with no number gives 0.
inline double ParseDouble(const QByteArray& text)
{
    double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

// Parses straight to float; going through double could round twice and miss the float that was
// written.
inline float ParseFloat(const QByteArray& text)
{
    float v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

// Goes through the XML once. Each open group is on a stack with the values it inherits, and a
// polyline takes its layer, colour, width and clip from the top. A clip path must therefore come
// before the polylines that use it.
inline SvgDocument ReadSvg(const QByteArray& bytes)
{
    SvgDocument doc;
    QHash<QString, QRectF> clips;
    // Set between a clipPath element and its rectangle; empty otherwise.
    QString clipId;
    struct Group {
        QString label, stroke, width, clip;
    };
    QList<Group> groups;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        // Each start of a group pushes one entry, so each end takes off its own.
        if (xml.isEndElement() && xml.name() == QLatin1String("g"))
            groups.removeLast();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const auto name = xml.name();
        if (name == QLatin1String("svg")) {
            // Plain integers are expected; a size with a unit after it reads as 0.
            doc.size = QSize(a.value(QLatin1String("width")).toInt(), a.value(QLatin1String("height")).toInt());
        } else if (name == QLatin1String("clipPath")) {
            clipId = a.value(QLatin1String("id")).toString();
        } else if (name == QLatin1String("rect") && !clipId.isEmpty()) {
            clips[clipId]
                = QRectF(a.value(QLatin1String("x")).toDouble(), a.value(QLatin1String("y")).toDouble(),
                         a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("height")).toDouble());
            // Only the first rectangle after the clipPath is its shape; a later one must not
            // overwrite it.
            clipId.clear();
        } else if (name == QLatin1String("rect") && a.value(QLatin1String("id")) == QLatin1String("background")) {
            doc.background = a.value(QLatin1String("fill")).toString();
        } else if (name == QLatin1String("image")) {
            ++doc.images;
        } else if (name == QLatin1String("g")) {
            // Starts from a copy of the enclosing group, so that a run inside a layer keeps the
            // layer's label and colour.
            Group g = groups.isEmpty() ? Group{} : groups.last();
            if (a.value(QLatin1String("inkscape:groupmode")) == QLatin1String("layer")) {
                ++doc.layers;
                g.label = a.value(QLatin1String("inkscape:label")).toString();
                g.stroke = a.value(QLatin1String("stroke")).toString();
            } else {
                g.clip = a.value(QLatin1String("clip-path")).toString();
            }
            if (a.hasAttribute(QLatin1String("stroke-width")))
                g.width = a.value(QLatin1String("stroke-width")).toString();
            groups << g;
        } else if (name == QLatin1String("polyline")) {
            SvgPolyline p;
            const Group g = groups.isEmpty() ? Group{} : groups.last();
            p.layer = g.label;
            p.stroke = g.stroke;
            // A width on the polyline itself wins over the one inherited from its groups.
            p.width = a.hasAttribute(QLatin1String("stroke-width")) ? a.value(QLatin1String("stroke-width")).toString()
                                                                    : g.width;
            if (g.clip.startsWith(QLatin1String("url(#")))
                p.runClip = clips.value(g.clip.mid(5, g.clip.size() - 6));
            for (const QByteArray& pair : a.value(QLatin1String("points")).toLatin1().split(' ')) {
                const qsizetype comma = pair.indexOf(',');
                p.x << pair.left(comma);
                p.y << pair.mid(comma + 1);
            }
            doc.polylines << p;
        }
    }
    doc.ok = !xml.hasError();
    return doc;
}

// The pixels that the vertices of the polylines in the pen colour's layer round to, as
// a run rounds its points, within the canvas and within each run's clip.
inline QSet<QPoint> VertexPixels(const SvgDocument& doc, const QString& stroke)
{
    QSet<QPoint> pixels;
    const QRect canvas(QPoint(0, 0), doc.size);
    for (const SvgPolyline& p : doc.polylines) {
        if (p.stroke != stroke)
            continue;
        for (qsizetype i = 0; i < p.x.size(); ++i) {
            const QPoint px(RoundToPixel(ParseDouble(p.x[i])), RoundToPixel(ParseDouble(p.y[i])));
            // The right and bottom edges are outside the clip: one that starts at x = 10 and is 5
            // wide lets in 10 to 14. A null clip lets in everything.
            const bool inClip = p.runClip.isNull()
                                || (px.x() >= p.runClip.left() && px.x() < p.runClip.right()
                                    && px.y() >= p.runClip.top() && px.y() < p.runClip.bottom());
            // A set, so vertices that round to the same pixel count once.
            if (canvas.contains(px) && inClip)
                pixels.insert(px);
        }
    }
    return pixels;
}

// Gives the same kind of set as VertexPixels, so the two can be compared directly. The alpha byte
// is compared as well: for an opaque image the colour must carry 0xFF there.
inline QSet<QPoint> PixelsOfColour(const QImage& image, QRgb colour)
{
    QSet<QPoint> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                pixels.insert(QPoint(x, y));
    return pixels;
}

// Validates against the SVG 1.1 DTD through the system's XML catalogue; an empty
// result means valid. Without xmllint the check cannot run and says so.
inline QString ValidateSvg11(const QString& path)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        return QStringLiteral("no xmllint");
    QProcess process;
    // With --nonet nothing is fetched from the network, so the DTD has to be found on this
    // machine.
    process.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--valid"), QStringLiteral("--nonet"), path});
    // Waits without a time limit.
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardError()).left(2000);
}
