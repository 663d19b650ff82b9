// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "export/ExportTurns.h"

#include "platform/Logging.h"

#include <QBuffer>
#include <QColor>
#include <QIODevice>

namespace VectorExport {

namespace {

QByteArray HexColour(OleColor colour)
{
    return QColor::fromRgb(OleToRgb(colour)).name(QColor::HexRgb).toLatin1();
}

// Declares the two attributes of the layer convention, so that the file stays valid
// against the SVG 1.1 DTD.
const char kDoctype[] = "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
                        "<!ATTLIST svg xmlns:inkscape CDATA #FIXED \"http://www.inkscape.org/namespaces/inkscape\">\n"
                        "<!ATTLIST g inkscape:groupmode CDATA #IMPLIED inkscape:label CDATA #IMPLIED>\n"
                        "]>";

QByteArray PngDataUri(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        qCWarning(lcExport) << "The picture under the drawing cannot be encoded as PNG";
        return QByteArray();
    }
    return "data:image/png;base64," + bytes.toBase64();
}

// The document's text, written out as it is made: one element a line, indented a space
// a level. Every value it writes is a number, a name or base64, none needing escapes.
class SvgText
{
public:
    explicit SvgText(QIODevice& device)
        : m_device(device)
    {}

    // "<name" on a line of its own; attributes follow.
    void Open(const char* name)
    {
        m_text += QByteArray(m_depth, ' ');
        m_text += '<';
        m_text += name;
    }
    void Attribute(const char* name, const QByteArray& value)
    {
        m_text += ' ';
        m_text += name;
        m_text += "=\"";
        m_text += value;
        m_text += '"';
    }
    void Attribute(const char* name, int value) { Attribute(name, QByteArray::number(value)); }
    void Attribute(const char* name, double value) { Attribute(name, QByteArray::number(value)); }
    // A value too large to copy: what came before goes out first, then the value itself.
    void LargeAttribute(const char* name, const QByteArray& value)
    {
        m_text += ' ';
        m_text += name;
        m_text += "=\"";
        Put(value);
        m_text += '"';
    }
    // Ends the start tag of an element with children.
    void Begin()
    {
        m_text += ">\n";
        ++m_depth;
    }
    // Ends an element without children.
    void Empty()
    {
        m_text += "/>\n";
        PutWhenLarge();
    }
    void End(const char* name)
    {
        --m_depth;
        m_text += QByteArray(m_depth, ' ');
        m_text += "</";
        m_text += name;
        m_text += ">\n";
        PutWhenLarge();
    }
    void Line(const QByteArray& line)
    {
        m_text += QByteArray(m_depth, ' ');
        m_text += line;
        m_text += '\n';
    }
    // False once a write has failed.
    bool Finish()
    {
        Put(QByteArray());
        return m_ok;
    }

private:
    void PutWhenLarge()
    {
        if (m_text.size() >= 64 * 1024)
            Put(QByteArray());
    }
    void Put(const QByteArray& value)
    {
        m_ok = m_ok && m_device.write(m_text) == m_text.size();
        m_text.clear();
        m_ok = m_ok && m_device.write(value) == value.size();
    }

    QIODevice& m_device;
    QByteArray m_text;
    int m_depth = 0;
    bool m_ok = true;
};

// An element without children, with an id where one is given, and a box at (x, y).
void Box(SvgText& svg, const char* element, const char* id, double x, double y, const QSize& size)
{
    svg.Open(element);
    if (id)
        svg.Attribute("id", QByteArray(id));
    svg.Attribute("x", x);
    svg.Attribute("y", y);
    svg.Attribute("width", size.width());
    svg.Attribute("height", size.height());
}

void Clip(SvgText& svg, const QByteArray& id, double x, double y, const QSize& size)
{
    svg.Open("clipPath");
    svg.Attribute("id", id);
    svg.Begin();
    Box(svg, "rect", nullptr, x, y, size);
    svg.Empty();
    svg.End("clipPath");
}

QByteArray RunClipId(std::size_t index)
{
    return "run-" + QByteArray::number(static_cast<qulonglong>(index + 1)) + "-clip";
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

// One run's group; each turn's points are handed over and let go once written.
void Run(SvgText& svg, const ShadowRun& r, std::size_t index, const QSize& canvas, QByteArray* points)
{
    svg.Open("g");
    svg.Attribute("id", "run-" + QByteArray::number(static_cast<qulonglong>(index + 1)));
    // A pixel is set where a point rounds to it, so the point lies at the pixel's centre.
    svg.Attribute("transform", QByteArrayLiteral("translate(0.5 0.5)"));
    if (r.clip != canvas)
        svg.Attribute("clip-path", "url(#" + RunClipId(index) + ')');
    // One canvas pixel wide: a hairline on the canvas that stays valid SVG 1.1.
    if (!r.run.penMode)
        svg.Attribute("stroke-width", 1);
    if (r.turns.empty()) {
        svg.Empty();
        return;
    }
    svg.Begin();
    for (std::size_t i = 0; i < r.turns.size(); ++i) {
        svg.Open("polyline");
        if (r.run.penMode)
            svg.Attribute("stroke-width", r.turns[i].width);
        svg.LargeAttribute("points", points[i]);
        points[i] = QByteArray();
        svg.Empty();
    }
    svg.End("g");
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
    const std::vector<ShadowRun>& runs = shadow.Runs();
    std::vector<std::size_t> firstOfRun;
    std::size_t at = 0;
    for (const ShadowRun& r : runs) {
        firstOfRun.push_back(at);
        at += r.turns.size();
    }

    const QSize size = shadow.Size();
    SvgText svg(device);
    svg.Line(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"));
    svg.Line(QByteArray(kDoctype));
    svg.Open("svg");
    svg.Attribute("xmlns", QByteArrayLiteral("http://www.w3.org/2000/svg"));
    svg.Attribute("xmlns:xlink", QByteArrayLiteral("http://www.w3.org/1999/xlink"));
    svg.Attribute("xmlns:inkscape", QByteArrayLiteral("http://www.inkscape.org/namespaces/inkscape"));
    svg.Attribute("version", QByteArrayLiteral("1.1"));
    svg.Attribute("width", size.width());
    svg.Attribute("height", size.height());
    svg.Attribute("viewBox", "0 0 " + QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height()));
    svg.Begin();
    svg.Line(QByteArrayLiteral("<title>Tesmar Gyrano drawing</title>"));

    svg.Open("defs");
    svg.Begin();
    Clip(svg, QByteArrayLiteral("canvas-clip"), 0, 0, size);
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].clip != size)
            Clip(svg, RunClipId(i), -0.5, -0.5, runs[i].clip);
    svg.End("defs");

    Box(svg, "rect", "background", 0, 0, size);
    svg.Attribute("fill", HexColour(shadow.BackColor()));
    svg.Empty();

    const QImage& picture = shadow.Underlay();
    if (!picture.isNull()) {
        Box(svg, "image", "picture", 0, 0, picture.size());
        svg.Attribute("preserveAspectRatio", QByteArrayLiteral("none"));
        svg.Attribute("image-rendering", QByteArrayLiteral("optimizeSpeed"));
        const QByteArray uri = PngDataUri(picture);
        if (uri.isEmpty())
            return false;
        svg.LargeAttribute("xlink:href", uri);
        svg.Empty();
    }

    for (OleColor colour : PenColours(shadow)) {
        const QByteArray hex = HexColour(colour);
        svg.Open("g");
        svg.Attribute("id", "pen-" + hex.mid(1));
        svg.Attribute("inkscape:groupmode", QByteArrayLiteral("layer"));
        svg.Attribute("inkscape:label", "Pen " + hex);
        svg.Attribute("clip-path", QByteArrayLiteral("url(#canvas-clip)"));
        svg.Attribute("fill", QByteArrayLiteral("none"));
        svg.Attribute("stroke", hex);
        svg.Attribute("stroke-linecap", QByteArrayLiteral("round"));
        svg.Attribute("stroke-linejoin", QByteArrayLiteral("round"));
        svg.Begin();
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (runs[i].run.penColor == colour)
                Run(svg, runs[i], i, size, points.data() + firstOfRun[i]);
        svg.End("g");
    }
    svg.End("svg");
    return svg.Finish();
}

} // namespace VectorExport
