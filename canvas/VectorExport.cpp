// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/VectorExport.h"

#include "canvas/FileWrite.h"

#include "canvas/PictureSurface.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>

namespace VectorExport {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("VectorExport", text);
}

// Returns false whatever happens, so that a caller can report and leave in one statement; error
// may be null when no text is wanted.
bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// OleToRgb puts the channels in Qt's order first. The result has the form #rrggbb, and WriteSvg
// relies on the single leading # when it builds layer ids.
QString HexColour(OleColor colour)
{
    return QColor::fromRgb(OleToRgb(colour)).name(QColor::HexRgb);
}

// A small negative value can lose all its digits: -0.0001 to three decimals is -0.000, trimmed to
// -0, and is written as plain 0.
QString Chars(const char* first, const char* last)
{
    QString text = QString::fromLatin1(first, static_cast<qsizetype>(last - first));
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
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

// Embeds the picture as base64 text, so that the SVG needs no second file beside it.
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
    // The element's tag stays open after the last attribute here, so a caller can add more
    // attributes, such as fill or xlink:href, until it writes the next element.
    xml.writeEmptyElement(element);
    if (!id.isEmpty())
        xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("x"), QString::number(x));
    xml.writeAttribute(QStringLiteral("y"), QString::number(y));
    xml.writeAttribute(QStringLiteral("width"), Number(size.width()));
    xml.writeAttribute(QStringLiteral("height"), Number(size.height()));
}

// Has an effect only where an element names this id in its clip-path. The rectangle is measured in
// the coordinates of that element, its own transform included.
void WriteClip(QXmlStreamWriter& xml, const QString& id, double x, double y, const QSize& size)
{
    xml.writeStartElement(QStringLiteral("clipPath"));
    xml.writeAttribute(QStringLiteral("id"), id);
    WriteBox(xml, QStringLiteral("rect"), QString(), x, y, size);
    xml.writeEndElement();
}

// The index is the run's place in shadow.Runs(), not within its colour layer. The defs section and
// WriteRun both build the name here, so that reference and definition agree.
QString RunClipId(std::size_t index)
{
    return QStringLiteral("run-%1-clip").arg(index + 1);
}

// The points attribute of one turn.
QString TurnPoints(const RunRecord& run, const ShadowTurn& turn)
{
    // Pen points are narrowed to float because Replay passes floats to PSet: the text must state
    // the value the dot was centred on. Other points stay double, as RoundToPixel receives them.
    QString points;
    ForEachTurnPoint(run, turn, [&](double x, double y) {
        if (!points.isEmpty())
            points += QLatin1Char(' ');
        if (run.penMode) {
            points += PenVertexText(static_cast<float>(x));
            points += QLatin1Char(',');
            points += PenVertexText(static_cast<float>(y));
        } else {
            points += PixelVertexText(x);
            points += QLatin1Char(',');
            points += PixelVertexText(y);
        }
    });
    return points;
}

void WriteRun(QXmlStreamWriter& xml, const ShadowRun& r, std::size_t index, const QSize& canvas)
{
    xml.writeStartElement(QStringLiteral("g"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("run-%1").arg(index + 1));
    // A pixel is set where a point rounds to it, so the point lies at the pixel's centre.
    xml.writeAttribute(QStringLiteral("transform"), QStringLiteral("translate(0.5 0.5)"));
    // The translation above applies to the clip too, which is why WriteSvg defines run clips from
    // -0.5. A run with the canvas's own size needs none, since its layer is already clipped to the
    // canvas.
    if (r.clip != canvas)
        xml.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#%1)").arg(RunClipId(index)));
    // One canvas pixel wide: a hairline on the canvas that stays valid SVG 1.1.
    if (!r.run.penMode)
        xml.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("1"));
    // In pen mode the width belongs to the turn and may change within a run, so it goes on the
    // polyline and not on the group.
    for (const ShadowTurn& turn : r.turns) {
        xml.writeEmptyElement(QStringLiteral("polyline"));
        if (r.run.penMode)
            xml.writeAttribute(QStringLiteral("stroke-width"), Number(turn.width));
        xml.writeAttribute(QStringLiteral("points"), TurnPoints(r.run, turn));
    }
    xml.writeEndElement();
}

// Each pen colour gets one layer, in the order the colours were first used.
QList<OleColor> PenColours(const VectorShadow& shadow)
{
    // A list with a linear search keeps the order of first use, which a set would lose. Runs in
    // red, blue, red give two layers, red then blue, with both red runs in the first.
    QList<OleColor> colours;
    for (const ShadowRun& r : shadow.Runs())
        if (!colours.contains(r.run.penColor))
            colours << r.run.penColor;
    return colours;
}

// Replays the turns of one run onto a surface in pixel units, as the run plotted them.
void Replay(PictureSurface& surface, const ShadowRun& r)
{
    const OleColor colour = r.run.penColor;
    for (const ShadowTurn& turn : r.turns) {
        // SetPixelV stores through a kept pointer, and painting the underlay or the canvas
        // beforehand may have moved or shared the buffer. This call detaches the image and reads
        // the pointer again.
        surface.PrepareDirectWrite();
        if (r.run.penMode)
            surface.SetDrawWidth(turn.width);
        // The surface must already be in pixel scale, as SizeSurface leaves it; otherwise PSet
        // would convert the coordinates as scale units. SetPixelV drops points outside the
        // surface, which crops a run to its clip.
        ForEachTurnPoint(r.run, turn, [&](double x, double y) {
            if (r.run.penMode)
                surface.PSet(static_cast<float>(x), static_cast<float>(y), colour);
            else
                surface.SetPixelV(RoundToPixel(x), RoundToPixel(y), colour);
        });
    }
}

// The surfaces passed here have no border, so the outer box given is also the size of the drawing
// area.
void SizeSurface(PictureSurface& surface, const QSize& size)
{
    surface.SetScaleMode(PictureSurface::kScalePixels);
    surface.SetGeometryPixels(QRect(QPoint(0, 0), size));
}

QImage RenderExact(const VectorShadow& shadow)
{
    PictureSurface canvas(QStringLiteral("export"));
    canvas.SetBackColor(shadow.BackColor());
    SizeSurface(canvas, shadow.Size());
    // A surface that did not come out at the requested size gives a null image, which Render
    // passes on to its caller.
    if (canvas.PersistentImage().size() != shadow.Size())
        return QImage();
    canvas.PaintPicture(shadow.Underlay(), 0, 0);
    for (const ShadowRun& r : shadow.Runs()) {
        if (r.clip == shadow.Size()) {
            Replay(canvas, r);
            continue;
        }
        // A cropped run is drawn on a canvas of its size and put back at the corner.
        PictureSurface part(QStringLiteral("part"));
        // The part takes the top-left r.clip pixels of the canvas so far, so earlier runs stay
        // visible under this one. With a canvas of 800 x 600 and a clip of 400 x 300, a point at x
        // = 500 falls off the part and leaves the canvas unchanged.
        SizeSurface(part, r.clip);
        part.PaintPicture(canvas.PersistentImage(), 0, 0);
        Replay(part, r);
        canvas.PaintPicture(part.PersistentImage(), 0, 0);
    }
    // The returned image shares the surface's pixels and keeps them alive after the surface is
    // destroyed.
    return canvas.Image();
}

// Passes writes on and notes a short one: a file that hits the disk's end takes part
// of a large block without reporting an error, and the PDF writer ignores the count.
class CheckedDevice : public QIODevice
{
public:
    // Keeps a reference, so the target must outlive this device and be open for writing already.
    // The device opens itself, ready for a writer to use at once.
    explicit CheckedDevice(QIODevice& target)
        : m_target(target)
    {
        open(QIODevice::WriteOnly);
    }
    bool Failed() const { return m_failed; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        // Failure is sticky: after one short write nothing more reaches the target, so no later
        // block can land behind a gap. If 1000 of 4096 bytes are taken, the whole write counts as
        // failed.
        if (m_failed || m_target.write(data, len) != len) {
            m_failed = true;
            return -1;
        }
        return len;
    }

private:
    QIODevice& m_target;
    bool m_failed = false;
};

bool WritePdf(const VectorShadow& shadow, QIODevice& device)
{
    QPdfWriter writer(&device);
    writer.setCreator(QStringLiteral("Tesmar Gyrano"));
    writer.setTitle(QStringLiteral("Tesmar Gyrano drawing"));
    // The canvas at the screen's 96 pixels per inch.
    const QSizeF points(shadow.Size().width() * 0.75, shadow.Size().height() * 0.75);
    // A canvas of 800 x 600 pixels becomes a page of 600 x 450 points. ExactMatch keeps Qt from
    // swapping in a standard paper size that is merely close. Page size and margins must be set
    // before the painter begins, or they would not apply to the first page.
    if (!writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch)))
        return false;
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // Without margins the writer's width and height span the whole page, so this maps canvas
    // pixels onto it exactly. At the writer's default 1200 dots per inch, an 800 pixel canvas is
    // 10000 units wide, a factor of 12.5. The canvas must not be empty, which Export checks.
    painter.scale(static_cast<double>(writer.width()) / shadow.Size().width(),
                  static_cast<double>(writer.height()) / shadow.Size().height());
    PaintVectors(painter, shadow);
    return painter.end();
}

} // namespace

// Counts four bytes a pixel, in 64 bits: 4000 x 3000 at scale 8 needs 3,072,000,000 bytes, more
// than an int holds. Scale 1 passes whatever the budget, so that a PNG choice is on offer for any
// canvas.
bool PngScaleFits(const QSize& canvas, int scale)
{
    const qint64 w = qint64(canvas.width()) * scale;
    const qint64 h = qint64(canvas.height()) * scale;
    return scale == 1 || w * h * 4 <= kPngBudgetBytes;
}

// The order matters: Filter lists the choices in it, and ChoiceFor turns the dialog's index back
// into a position. Scales over the budget are left out, so the list may be shorter for a large
// canvas.
QList<Choice> Choices(const QSize& canvas)
{
    QList<Choice> choices;
    choices << Choice{QStringLiteral("SVG drawing (*.svg)"), QStringLiteral(".svg"), Format::Svg, 1};
    choices << Choice{QStringLiteral("PDF document (*.pdf)"), QStringLiteral(".pdf"), Format::Pdf, 1};
    for (int scale : {1, 2, 4, 8})
        if (PngScaleFits(canvas, scale))
            choices << Choice{QStringLiteral("PNG picture x%1 (*.png)").arg(scale), QStringLiteral(".png"), Format::Png,
                              scale};
    return choices;
}

// Gives description and pattern in turn, as in "SVG drawing (*.svg)|*.svg|PDF document
// (*.pdf)|*.pdf", one pair for each choice.
QString Filter(const QList<Choice>& choices)
{
    QStringList parts;
    for (const Choice& c : choices)
        parts << c.description << QLatin1Char('*') + c.suffix;
    return parts.join(QLatin1Char('|'));
}

// filterIndex counts from 1, and one out of range falls back to the first choice. The list must
// not be empty, since at() is called without a test.
qsizetype ChoiceFor(const QList<Choice>& choices, int filterIndex, const QString& name)
{
    const qsizetype picked = filterIndex >= 1 && filterIndex <= choices.size() ? filterIndex - 1 : 0;
    // Tested before the search because the PNG choices share a suffix: with all six on offer,
    // index 5 and "a.png" must stay at x4, where the search would return x1.
    if (name.endsWith(choices.at(picked).suffix, Qt::CaseInsensitive))
        return picked;
    // A suffix typed by the user outweighs the filter: index 1 with "a.pdf" gives PDF. A name with
    // no known suffix keeps the picked choice, and WithSuffix can then complete it.
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (name.endsWith(choices.at(i).suffix, Qt::CaseInsensitive))
            return i;
    return picked;
}

// Appends and does not replace: "plan.v2" becomes "plan.v2.svg", while "plan.SVG" stays as it is.
QString WithSuffix(const QString& name, const Choice& choice)
{
    return name.endsWith(choice.suffix, Qt::CaseInsensitive) ? name : name + choice.suffix;
}

QString PixelVertexText(double v)
{
    char buffer[64];
    // Three decimals keep the file small. Trailing zeros go, then a bare point, so 12.340 becomes
    // 12.34 and 100.000 becomes 100; the point stops the loop before it reaches the zeros of the
    // whole part.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    if (ec == std::errc()) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
        // The shortened text is read back as a viewer would read it and kept if it still rounds to
        // the same pixel. 2.4999 would be written as 2.5, which lies on the boundary between two
        // pixels.
        double back = 0;
        std::from_chars(buffer, end, back);
        if (RoundToPixel(back) == RoundToPixel(v))
            return Chars(buffer, end);
    }
    // Within a thousandth of a half: the exact value decides the pixel.
    end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
    return Chars(buffer, end);
}

// Takes a float so that to_chars picks the shortest text that reads back as that float: 0.1f gives
// 0.1, where its value widened to double would need many more digits.
QString PenVertexText(float v)
{
    char buffer[64];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
    return Chars(buffer, end);
}

bool WriteSvg(const VectorShadow& shadow, QIODevice& device)
{
    const QSize size = shadow.Size();
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    // Not standalone, because the doctype refers to an external DTD.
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
    // Clips must have their ids before the layers and runs refer to them. The canvas clip starts
    // at 0 because the layers have no transform; run clips start at -0.5 to cancel the half-pixel
    // shift of their group.
    WriteClip(xml, QStringLiteral("canvas-clip"), 0, 0, size);
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].clip != size)
            WriteClip(xml, RunClipId(i), -0.5, -0.5, runs[i].clip);
    xml.writeEndElement();

    // The fill written next still belongs to this rectangle, so no other element may come between
    // the two calls.
    WriteBox(xml, QStringLiteral("rect"), QStringLiteral("background"), 0, 0, size);
    xml.writeAttribute(QStringLiteral("fill"), HexColour(shadow.BackColor()));

    const QImage& picture = shadow.Underlay();
    if (!picture.isNull()) {
        WriteBox(xml, QStringLiteral("image"), QStringLiteral("picture"), 0, 0, picture.size());
        xml.writeAttribute(QStringLiteral("preserveAspectRatio"), QStringLiteral("none"));
        xml.writeAttribute(QStringLiteral("image-rendering"), QStringLiteral("optimizeSpeed"));
        xml.writeAttribute(QStringLiteral("xlink:href"), PngDataUri(picture));
    }

    // The layers come after the background and picture because SVG paints in document order.
    for (OleColor colour : PenColours(shadow)) {
        const QString hex = HexColour(colour);
        xml.writeStartElement(QStringLiteral("g"));
        // The # is cut off because an XML id cannot contain it: #ff0000 gives pen-ff0000.
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("pen-") + hex.mid(1));
        xml.writeAttribute(QStringLiteral("inkscape:groupmode"), QStringLiteral("layer"));
        xml.writeAttribute(QStringLiteral("inkscape:label"), QStringLiteral("Pen ") + hex);
        xml.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#canvas-clip)"));
        xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        xml.writeAttribute(QStringLiteral("stroke"), hex);
        xml.writeAttribute(QStringLiteral("stroke-linecap"), QStringLiteral("round"));
        xml.writeAttribute(QStringLiteral("stroke-linejoin"), QStringLiteral("round"));
        // Walks the whole list for each colour, so that i remains the run's index among all runs
        // and matches the clip ids in defs.
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (runs[i].run.penColor == colour)
                WriteRun(xml, runs[i], i, size);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // Covers errors the XML writer noticed while writing to the device; Export also asks the
    // device itself.
    return !xml.hasError();
}

void PaintVectors(QPainter& painter, const VectorShadow& shadow)
{
    constexpr qsizetype kPiecePoints = 64;
    const QSize size = shadow.Size();
    painter.save();
    // Intersecting keeps any clip the caller has set. The outer save and restore hand the painter
    // back with its clip, transform and pen as they were.
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(size)), Qt::IntersectClip);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), QColor::fromRgb(OleToRgb(shadow.BackColor())));
    if (!shadow.Underlay().isNull())
        painter.drawImage(QPointF(0, 0), shadow.Underlay());
    for (const ShadowRun& r : shadow.Runs()) {
        painter.save();
        // Must precede the run's clip, which is given in the shifted coordinates: its corner at
        // -0.5 then lands on the canvas corner at 0.
        painter.translate(0.5, 0.5);
        if (r.clip != size)
            painter.setClipRect(QRectF(QPointF(-0.5, -0.5), QSizeF(r.clip)), Qt::IntersectClip);
        QPen pen(QColor::fromRgb(OleToRgb(r.run.penColor)));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        for (const ShadowTurn& turn : r.turns) {
            pen.setWidthF(r.run.penMode ? turn.width : 1);
            painter.setPen(pen);
            // Short pieces that share their ends: a whole turn crosses itself so often that
            // stroking it as one path is many times slower, and round caps join the pieces.
            QPolygonF points;
            // A full piece is drawn and its last point starts the next, so no segment is lost
            // between them. A turn of 100 points gives one piece of 64 and a last one of 37, the
            // shared point included.
            ForEachTurnPoint(r.run, turn, [&](double x, double y) {
                if (r.run.penMode)
                    points << QPointF(static_cast<float>(x), static_cast<float>(y));
                else
                    points << QPointF(x, y);
                if (points.size() == kPiecePoints) {
                    painter.drawPolyline(points);
                    points = QPolygonF{points.constLast()};
                }
            });
            painter.drawPolyline(points);
        }
        // Drops this run's shift and clip; otherwise the shifts would add up and a cropped run
        // would also crop the later ones.
        painter.restore();
    }
    painter.restore();
}

QImage Render(const VectorShadow& shadow, int scale, bool antialiased)
{
    const QSize size = shadow.Size();
    // An empty canvas, a scale below 1 and a picture over the budget all give a null image, before
    // anything large is allocated.
    if (size.isEmpty() || scale < 1 || !PngScaleFits(size, scale))
        return QImage();
    if (!antialiased) {
        const QImage exact = RenderExact(shadow);
        if (scale == 1 || exact.isNull())
            return exact;
        // The fast transformation repeats pixels without blending, so at scale 2 one canvas pixel
        // becomes a 2 x 2 block of the same colour.
        return exact.scaled(size * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // The new image's pixels are uninitialised; PaintVectors fills the whole canvas area first,
    // which the painter's scale stretches over all of it.
    QImage picture(size * scale, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    PaintVectors(painter, shadow);
    // Ends painting before the image is returned, while the painter is still attached to it.
    painter.end();
    return picture;
}

bool Export(const VectorShadow& shadow, const Choice& choice, const QString& path, QString* error)
{
    const QSize size = shadow.Size();
    if (size.isEmpty())
        return Fail(error, tr("The canvas has no area to export."));
    QImage picture;
    if (choice.format == Format::Png) {
        // Drawn before the file is touched, so that a lack of memory leaves it alone.
        picture = Render(shadow, choice.scale, true);
        if (picture.isNull())
            return Fail(error, tr("There is not enough memory for a picture of %1 x %2 pixels.")
                                   .arg(qint64(size.width()) * choice.scale)
                                   .arg(qint64(size.height()) * choice.scale));
    }
    // An earlier file is never written over in place: a failed export must leave it whole.
    QString why;
    // The lambda may use picture, choice and shadow by reference because Write is given it for the
    // length of this call. Its result says whether the content is complete, and own carries the
    // reason if it is not.
    const bool done = FileWrite::Write(
        path, FileWrite::InPlace::Refused,
        [&](QIODevice& file, QString& own) {
            // The three formats all write through this wrapper, so a short write is caught
            // whichever of them is chosen.
            CheckedDevice device(file);
            own = tr("The file could not be written.");
            bool written = false;
            switch (choice.format) {
            case Format::Svg:
                written = WriteSvg(shadow, device);
                break;
            case Format::Pdf:
                written = WritePdf(shadow, device);
                break;
            case Format::Png: {
                // Encoded in memory first: the PNG writer leaks a row when the file fails under it.
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter writer(&buffer, "png");
                // A failure here is one of encoding and not of the disk, so the writer's own text
                // replaces the general message. The bytes go to the file in one write, and only
                // after encoding succeeded.
                written = writer.write(picture);
                if (!written)
                    own = writer.errorString();
                written = written && device.write(bytes) == bytes.size();
                break;
            }
            }
            // Comes last so that it overrides the general message. The device is asked again in
            // the result because WritePdf can return true after a short write.
            if (device.Failed())
                own = tr("Only part of the file could be written: the disk may be full.");
            return written && !device.Failed();
        },
        why);
    if (!done)
        return Fail(error, why);
    return true;
}

} // namespace VectorExport
