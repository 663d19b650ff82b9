// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "export/ExportTurns.h"

#include <QBuffer>
#include <QXmlStreamWriter>

namespace VectorExport {

namespace {

QString HexColour(OleColor colour)
{
    return QColor::fromRgb(OleToRgb(colour)).name(QColor::HexRgb);
}

// Declares the two attributes of the layer convention, so that the file stays valid
// against the SVG 1.1 DTD.
const char kDoctype[] = "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
                        "<!ATTLIST svg xmlns:inkscape CDATA #FIXED \"http://www.inkscape.org/namespaces/inkscape\">\n"
                        "<!ATTLIST g inkscape:groupmode CDATA #IMPLIED inkscape:label CDATA #IMPLIED>\n"
                        "]>";


QString Number(int v)
{
    return QString::number(v);
}

QString PngDataUri(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// An empty element with an id and a box at (x, y).
void WriteBox(QXmlStreamWriter& xml, const QString& element, const QString& id, double x, double y, const QSize& size)
{
    xml.writeEmptyElement(element);
    if (!id.isEmpty())
        xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("x"), QString::number(x));
    xml.writeAttribute(QStringLiteral("y"), QString::number(y));
    xml.writeAttribute(QStringLiteral("width"), Number(size.width()));
    xml.writeAttribute(QStringLiteral("height"), Number(size.height()));
}

void WriteClip(QXmlStreamWriter& xml, const QString& id, double x, double y, const QSize& size)
{
    xml.writeStartElement(QStringLiteral("clipPath"));
    xml.writeAttribute(QStringLiteral("id"), id);
    WriteBox(xml, QStringLiteral("rect"), QString(), x, y, size);
    xml.writeEndElement();
}

QString RunClipId(std::size_t index)
{
    return QStringLiteral("run-%1-clip").arg(index + 1);
}

// The points attribute of one turn.
QByteArray TurnPoints(const RunRecord& run, const ShadowTurn& turn)
{
    QByteArray points;
    ForEachTurnPoint(run, turn, [&](double x, double y) {
        if (!points.isEmpty())
            points += ' ';
        AppendVertex(points, run, x);
        points += ',';
        AppendVertex(points, run, y);
    });
    return points;
}

// Stands in the document for the points of turn n until they are copied into the file.
QString PointsMark(std::size_t n)
{
    return QStringLiteral("^%1^").arg(n);
}

void WriteRun(QXmlStreamWriter& xml, const ShadowRun& r, std::size_t index, const QSize& canvas, std::size_t firstTurn)
{
    xml.writeStartElement(QStringLiteral("g"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("run-%1").arg(index + 1));
    // A pixel is set where a point rounds to it, so the point lies at the pixel's centre.
    xml.writeAttribute(QStringLiteral("transform"), QStringLiteral("translate(0.5 0.5)"));
    if (r.clip != canvas)
        xml.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#%1)").arg(RunClipId(index)));
    // One canvas pixel wide: a hairline on the canvas that stays valid SVG 1.1.
    if (!r.run.penMode)
        xml.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("1"));
    for (std::size_t i = 0; i < r.turns.size(); ++i) {
        xml.writeEmptyElement(QStringLiteral("polyline"));
        if (r.run.penMode)
            xml.writeAttribute(QStringLiteral("stroke-width"), Number(r.turns[i].width));
        xml.writeAttribute(QStringLiteral("points"), PointsMark(firstTurn + i));
    }
    xml.writeEndElement();
}

// Each pen colour gets one layer, in the order the colours were first used.
QList<OleColor> PenColours(const VectorShadow& shadow)
{
    QList<OleColor> colours;
    for (const ShadowRun& r : shadow.Runs())
        if (!colours.contains(r.run.penColor))
            colours << r.run.penColor;
    return colours;
}

} // namespace

bool WriteSvg(const VectorShadow& shadow, QIODevice& device, Progress* progress)
{
    // The points of every turn first, over the cores; the writer then only copies them.
    const std::vector<TurnRef> turns = AllTurns(shadow);
    std::vector<QByteArray> points(turns.size());
    ParallelFor(turns.size(), progress, [&](std::size_t i) {
        points[i] = TurnPoints(turns[i].run->run, *turns[i].turn);
        if (progress)
            progress->Step();
    });
    if (Cancelled(progress))
        return false;
    std::vector<std::size_t> firstOfRun;
    std::size_t at = 0;
    for (const ShadowRun& r : shadow.Runs()) {
        firstOfRun.push_back(at);
        at += r.turns.size();
    }

    const QSize size = shadow.Size();
    // The document's frame is small: it is written in memory, then copied out with
    // each turn's points in the place of its mark.
    QByteArray frame;
    QBuffer frameBuffer(&frame);
    frameBuffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&frameBuffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument(QStringLiteral("1.0"), false);
    xml.writeDTD(QString::fromLatin1(kDoctype));
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("xmlns:xlink"), QStringLiteral("http://www.w3.org/1999/xlink"));
    xml.writeAttribute(QStringLiteral("xmlns:inkscape"), QStringLiteral("http://www.inkscape.org/namespaces/inkscape"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("width"), Number(size.width()));
    xml.writeAttribute(QStringLiteral("height"), Number(size.height()));
    xml.writeAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("0 0 %1 %2").arg(Number(size.width()), Number(size.height())));
    xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Tesmar Gyrano drawing"));

    const std::vector<ShadowRun>& runs = shadow.Runs();
    xml.writeStartElement(QStringLiteral("defs"));
    WriteClip(xml, QStringLiteral("canvas-clip"), 0, 0, size);
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].clip != size)
            WriteClip(xml, RunClipId(i), -0.5, -0.5, runs[i].clip);
    xml.writeEndElement();

    WriteBox(xml, QStringLiteral("rect"), QStringLiteral("background"), 0, 0, size);
    xml.writeAttribute(QStringLiteral("fill"), HexColour(shadow.BackColor()));

    const QImage& picture = shadow.Underlay();
    if (!picture.isNull()) {
        WriteBox(xml, QStringLiteral("image"), QStringLiteral("picture"), 0, 0, picture.size());
        xml.writeAttribute(QStringLiteral("preserveAspectRatio"), QStringLiteral("none"));
        xml.writeAttribute(QStringLiteral("image-rendering"), QStringLiteral("optimizeSpeed"));
        xml.writeAttribute(QStringLiteral("xlink:href"), PngDataUri(picture));
    }

    for (OleColor colour : PenColours(shadow)) {
        const QString hex = HexColour(colour);
        xml.writeStartElement(QStringLiteral("g"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("pen-") + hex.mid(1));
        xml.writeAttribute(QStringLiteral("inkscape:groupmode"), QStringLiteral("layer"));
        xml.writeAttribute(QStringLiteral("inkscape:label"), QStringLiteral("Pen ") + hex);
        xml.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#canvas-clip)"));
        xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        xml.writeAttribute(QStringLiteral("stroke"), hex);
        xml.writeAttribute(QStringLiteral("stroke-linecap"), QStringLiteral("round"));
        xml.writeAttribute(QStringLiteral("stroke-linejoin"), QStringLiteral("round"));
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (runs[i].run.penColor == colour)
                WriteRun(xml, runs[i], i, size, firstOfRun[i]);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError())
        return false;
    const QByteArray mark("points=\"^");
    qsizetype from = 0;
    bool ok = true;
    for (qsizetype at = frame.indexOf(mark); ok && at >= 0; at = frame.indexOf(mark, from)) {
        const qsizetype digits = at + mark.size();
        const qsizetype close = frame.indexOf('^', digits);
        const std::size_t n = frame.mid(digits, close - digits).toULongLong();
        ok = device.write(frame.constData() + from, digits - 1 - from) == digits - 1 - from
             && device.write(points[n]) == points[n].size();
        points[n] = QByteArray();
        from = close + 1;
    }
    return ok && device.write(frame.constData() + from, frame.size() - from) == frame.size() - from;
}

} // namespace VectorExport
