// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "export/VectorExport.h"

#include "canvas/FileWrite.h"
#include "platform/Logging.h"
#include "platform/ParallelFor.h"
#include "export/PngBands.h"

#include "canvas/PictureSurface.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace VectorExport {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("VectorExport", text);
}

bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool Cancelled(const Progress* progress)
{
    return progress && progress->Cancelled();
}

// Spreads work over the cores until the export is cancelled.
template <typename Work>
void ParallelFor(std::size_t count, const Progress* progress, Work&& work)
{
    ::ParallelFor(
        count, [progress] { return Cancelled(progress); }, std::forward<Work>(work));
}

// Every turn of the document in drawing order, as run and turn.
struct TurnRef {
    const ShadowRun* run;
    const ShadowTurn* turn;
};

std::vector<TurnRef> AllTurns(const VectorShadow& shadow)
{
    std::vector<TurnRef> turns;
    for (const ShadowRun& r : shadow.Runs())
        for (const ShadowTurn& t : r.turns)
            turns.push_back({&r, &t});
    return turns;
}

QString HexColour(OleColor colour)
{
    return QColor::fromRgb(OleToRgb(colour)).name(QColor::HexRgb);
}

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

QString PngDataUri(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        qCWarning(lcExport) << "The picture under the drawing cannot be encoded as PNG";
        return QString();
    }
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

constexpr qsizetype kPiecePoints = 64;

// PixelVertexText into a buffer of 64 characters; returns the length.
// The value to three decimals, trailing zeros dropped, as std::to_chars rounds it, or 0
// when its thousandths lie too near a half to tell from the rounded product.
std::size_t ThreeDecimals(double v, char* buffer)
{
    // Below 2^40 the product is off by an eighth of a thousandth of a unit at most.
    const double p = v * 1000;
    const double n = std::nearbyint(p);
    if (!(std::abs(p) < 0x1p40) || std::abs(p - n) > 0.499)
        return 0;
    auto m = static_cast<long long>(n);
    char* at = buffer;
    if (m < 0) {
        *at++ = '-';
        m = -m;
    }
    at = std::to_chars(at, buffer + 64, m / 1000).ptr;
    if (const int r = static_cast<int>(m % 1000); r != 0) {
        *at++ = '.';
        const char digits[3]
            = {static_cast<char>('0' + r / 100), static_cast<char>('0' + r / 10 % 10), static_cast<char>('0' + r % 10)};
        const int kept = digits[2] != '0' ? 3 : digits[1] != '0' ? 2 : 1;
        for (int i = 0; i < kept; ++i)
            *at++ = digits[i];
    }
    const auto length = static_cast<std::size_t>(at - buffer);
    // A negative value that rounds to zero is written as 0.
    if (length == 2 && buffer[0] == '-' && buffer[1] == '0') {
        buffer[0] = '0';
        return 1;
    }
    return length;
}

// PixelVertexText into a buffer of 64 characters; returns the length.
std::size_t PixelVertexChars(double v, char* buffer)
{
    constexpr std::size_t kSize = 64;
    // Three decimals move a value by half a thousandth at most: only near a half can
    // that change its pixel.
    const bool nearHalf = !(std::abs(v - std::floor(v) - 0.5) > 0.001);
    if (!nearHalf)
        if (const std::size_t length = ThreeDecimals(v, buffer))
            return length;
    const auto chars = [&](char* end) {
        const std::size_t length = static_cast<std::size_t>(end - buffer);
        if (length == 2 && buffer[0] == '-' && buffer[1] == '0') {
            buffer[0] = '0';
            return std::size_t{1};
        }
        return length;
    };
    auto [end, ec] = std::to_chars(buffer, buffer + kSize, v, std::chars_format::fixed, 3);
    if (ec == std::errc()) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
        if (!nearHalf)
            return chars(end);
        double back = 0;
        std::from_chars(buffer, end, back);
        if (RoundToPixel(back) == RoundToPixel(v))
            return chars(end);
    }
    // Within a thousandth of a half: the exact value decides the pixel.
    return chars(std::to_chars(buffer, buffer + kSize, v, std::chars_format::fixed).ptr);
}

// A vertex as the SVG and the PDF write it.
void AppendVertex(QByteArray& out, const RunRecord& run, double v)
{
    if (run.penMode) {
        out += PenVertexText(static_cast<float>(v)).toLatin1();
    } else {
        char buffer[64];
        out.append(buffer, static_cast<qsizetype>(PixelVertexChars(v, buffer)));
    }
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

// Replays the turns of one run onto a surface in pixel units, as the run plotted them.
void Replay(PictureSurface& surface, const ShadowRun& r)
{
    const OleColor colour = r.run.penColor;
    for (const ShadowTurn& turn : r.turns) {
        surface.PrepareDirectWrite();
        if (r.run.penMode)
            surface.SetDrawWidth(turn.width);
        ForEachTurnPoint(r.run, turn, [&](double x, double y) {
            if (r.run.penMode)
                surface.PSet(static_cast<float>(x), static_cast<float>(y), colour);
            else
                surface.SetPixelV(RoundToPixel(x), RoundToPixel(y), colour);
        });
    }
}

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
        SizeSurface(part, r.clip);
        part.PaintPicture(canvas.PersistentImage(), 0, 0);
        Replay(part, r);
        canvas.PaintPicture(part.PersistentImage(), 0, 0);
    }
    return canvas.Image();
}

// Passes writes on and notes a short one: a file that hits the disk's end takes part
// of a large block without reporting an error, and the PDF writer ignores the count.
class CheckedDevice : public QIODevice
{
public:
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

// Shortest fixed-point text that reads back as the same double: PDF takes no exponents.
void AppendNumber(QByteArray& out, double v)
{
    char buffer[400];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
    out.append(buffer, end - buffer);
}

void AppendColour(QByteArray& out, OleColor colour, const char* op)
{
    const QColor c = QColor::fromRgb(OleToRgb(colour));
    for (int channel : {c.red(), c.green(), c.blue()}) {
        AppendNumber(out, channel / 255.0);
        out += ' ';
    }
    out += op;
    out += '\n';
}

void AppendRect(QByteArray& out, const QSize& size)
{
    out += "0 0 ";
    out += QByteArray::number(size.width());
    out += ' ';
    out += QByteArray::number(size.height());
    out += " re";
}

// A whole zlib stream of the bytes; empty when memory runs out. The fastest level: it
// costs a third of the default's time for a tenth more bytes.
QByteArray Deflate(const QByteArray& raw)
{
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    QByteArray packed(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(raw.constData()),
                  static_cast<uLong>(raw.size()), Z_BEST_SPEED)
        != Z_OK)
        return QByteArray();
    packed.resize(static_cast<qsizetype>(length));
    return packed;
}

// One turn as a content stream that sets its own state and restores it: in canvas
// pixels, each vertex at the centre of its pixel, as the SVG has it.
QByteArray TurnContent(const ShadowRun& r, const ShadowTurn& turn, const QSize& canvas)
{
    QByteArray out;
    out.reserve(64 * 1024);
    out += "q\n";
    if (r.clip != canvas) {
        AppendRect(out, r.clip);
        out += " W n\n";
    }
    out += "1 0 0 1 0.5 0.5 cm\n";
    AppendColour(out, r.run.penColor, "RG");
    out += "1 J 1 j ";
    out += QByteArray::number(r.run.penMode ? turn.width : 1);
    out += " w\n";
    bool first = true;
    ForEachTurnPoint(r.run, turn, [&](double x, double y) {
        AppendVertex(out, r.run, x);
        out += ' ';
        AppendVertex(out, r.run, y);
        out += first ? " m\n" : " l\n";
        first = false;
    });
    out += "S\nQ\n";
    return out;
}

// Writes the objects of a PDF and remembers where each begins, for the cross-reference table.
class PdfFile
{
public:
    explicit PdfFile(QIODevice& device)
        : m_device(device)
    {}
    bool Put(const QByteArray& bytes)
    {
        m_offset += bytes.size();
        return m_device.write(bytes) == bytes.size();
    }
    bool Object(int number, const QByteArray& body)
    {
        Begin(number);
        return Put(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    }
    bool Stream(int number, const QByteArray& packed, const QByteArray& extra = QByteArray())
    {
        Begin(number);
        return Put(QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(packed.size()) + extra
                   + " /Filter /FlateDecode >>\nstream\n")
               && Put(packed) && Put("\nendstream\nendobj\n");
    }
    bool End(int root, int info)
    {
        const qint64 table = m_offset;
        QByteArray xref = "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (qint64 at : m_offsets)
            xref += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
        xref += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root " + QByteArray::number(root)
                + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(table)
                + "\n%%EOF\n";
        return Put(xref);
    }

private:
    void Begin(int number)
    {
        if (m_offsets.size() < static_cast<std::size_t>(number))
            m_offsets.resize(static_cast<std::size_t>(number));
        m_offsets[static_cast<std::size_t>(number) - 1] = m_offset;
    }

    QIODevice& m_device;
    qint64 m_offset = 0;
    std::vector<qint64> m_offsets;
};

// The picture's pixels as 8-bit RGB rows.
QByteArray RgbBytes(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    bytes.reserve(qsizetype{rgb.width()} * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype{rgb.width()} * 3);
    return bytes;
}

// The turns cut into short pieces that share their ends, each with the box it may
// touch in canvas pixels: a whole turn crosses itself so often that stroking it as
// one path is many times slower, round caps join the pieces, and a band of the
// picture strokes only the pieces that reach it.
struct Piece {
    QRectF reach;
    QPolygonF points;
};
struct PreparedTurn {
    qreal width = 1;
    std::vector<Piece> pieces;
};

std::vector<PreparedTurn> PrepareTurns(const std::vector<TurnRef>& turns, Progress* progress)
{
    std::vector<PreparedTurn> prepared(turns.size());
    ParallelFor(turns.size(), progress, [&](std::size_t i) {
        const ShadowRun& r = *turns[i].run;
        PreparedTurn& out = prepared[i];
        out.width = r.run.penMode ? turns[i].turn->width : 1;
        const qreal margin = out.width / 2 + 1;
        QPolygonF points;
        const auto close = [&] {
            const QRectF box = points.boundingRect().translated(0.5, 0.5);
            out.pieces.push_back({box.adjusted(-margin, -margin, margin, margin), points});
        };
        ForEachTurnPoint(r.run, *turns[i].turn, [&](double x, double y) {
            if (r.run.penMode)
                points << QPointF(static_cast<float>(x), static_cast<float>(y));
            else
                points << QPointF(x, y);
            if (points.size() == kPiecePoints) {
                close();
                points = QPolygonF{points.constLast()};
            }
        });
        close();
        if (progress)
            progress->Step();
    });
    return prepared;
}

// Draws the document in canvas pixels onto a band of the picture at rows [top, top +
// height): background, picture, then every run in order, only the pieces that reach
// the band. Cairo strokes the round joins of these dense polylines at a fraction of
// the toolkit's cost.
void PaintBand(QImage& picture, int top, int height, int scale, const VectorShadow& shadow,
               const std::vector<PreparedTurn>& prepared)
{
    const QSize size = shadow.Size();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        picture.scanLine(top), CAIRO_FORMAT_RGB24, picture.width(), height, static_cast<int>(picture.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 0, -top);
    cairo_scale(cr, scale, scale);
    const QRectF visible(0, static_cast<qreal>(top) / scale, size.width(), static_cast<qreal>(height) / scale);
    const auto source = [cr](OleColor colour) {
        const QColor c = QColor::fromRgb(OleToRgb(colour));
        cairo_set_source_rgb(cr, c.redF(), c.greenF(), c.blueF());
    };
    source(shadow.BackColor());
    cairo_paint(cr);
    const QImage& underlay = shadow.Underlay();
    if (!underlay.isNull()) {
        // Format_RGB32 and CAIRO_FORMAT_RGB24 lay out their pixels alike.
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            const_cast<uchar*>(underlay.constBits()), CAIRO_FORMAT_RGB24, underlay.width(), underlay.height(),
            static_cast<int>(underlay.bytesPerLine()));
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, underlay.width(), underlay.height());
        cairo_clip(cr);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    std::size_t next = 0;
    for (const ShadowRun& r : shadow.Runs()) {
        cairo_save(cr);
        cairo_translate(cr, 0.5, 0.5);
        if (r.clip != size) {
            cairo_rectangle(cr, -0.5, -0.5, r.clip.width(), r.clip.height());
            cairo_clip(cr);
        }
        source(r.run.penColor);
        for (std::size_t t = 0; t < r.turns.size(); ++t) {
            const PreparedTurn& turn = prepared[next++];
            cairo_set_line_width(cr, turn.width);
            for (const Piece& piece : turn.pieces) {
                if (piece.points.size() < 2 || !piece.reach.intersects(visible))
                    continue;
                cairo_move_to(cr, piece.points.first().x(), piece.points.first().y());
                for (qsizetype i = 1; i < piece.points.size(); ++i)
                    cairo_line_to(cr, piece.points[i].x(), piece.points[i].y());
                cairo_stroke(cr);
            }
        }
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

// Bands small enough that the cores share the work evenly, few enough that a piece is
// seldom stroked twice.
int RenderBandRows(int height)
{
    const int threads = static_cast<int>(ExportThreads());
    return std::max(8, (height + 2 * threads - 1) / (2 * threads));
}

QImage RenderAntialiased(const VectorShadow& shadow, int scale, Progress* progress)
{
    QImage picture(shadow.Size() * scale, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    const std::vector<TurnRef> turns = AllTurns(shadow);
    const std::vector<PreparedTurn> prepared = PrepareTurns(turns, progress);
    const int rows = RenderBandRows(picture.height());
    const int bands = (picture.height() + rows - 1) / rows;
    ParallelFor(static_cast<std::size_t>(bands), progress, [&](std::size_t b) {
        const int top = static_cast<int>(b) * rows;
        PaintBand(picture, top, std::min(rows, picture.height() - top), scale, shadow, prepared);
        if (progress)
            progress->Step();
    });
    return Cancelled(progress) ? QImage() : picture;
}

QString CancelledText()
{
    return tr("The export was cancelled.");
}
} // namespace

bool PngScaleFits(const QSize& canvas, int scale)
{
    const qint64 w = qint64(canvas.width()) * scale;
    const qint64 h = qint64(canvas.height()) * scale;
    return scale == 1 || w * h * 4 <= kPngBudgetBytes;
}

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

QString Filter(const QList<Choice>& choices)
{
    QStringList parts;
    for (const Choice& c : choices)
        parts << c.description << QLatin1Char('*') + c.suffix;
    return parts.join(QLatin1Char('|'));
}

qsizetype ChoiceFor(const QList<Choice>& choices, int filterIndex, const QString& name)
{
    const qsizetype picked = filterIndex >= 1 && filterIndex <= choices.size() ? filterIndex - 1 : 0;
    if (name.endsWith(choices.at(picked).suffix, Qt::CaseInsensitive))
        return picked;
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (name.endsWith(choices.at(i).suffix, Qt::CaseInsensitive))
            return i;
    return picked;
}

QString WithSuffix(const QString& name, const Choice& choice)
{
    return name.endsWith(choice.suffix, Qt::CaseInsensitive) ? name : name + choice.suffix;
}

QString PixelVertexText(double v)
{
    char buffer[64];
    return QString::fromLatin1(buffer, static_cast<qsizetype>(PixelVertexChars(v, buffer)));
}

QString PenVertexText(float v)
{
    char buffer[64];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
    return Chars(buffer, end);
}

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
        const QString uri = PngDataUri(picture);
        if (uri.isEmpty())
            return false;
        xml.writeAttribute(QStringLiteral("xlink:href"), uri);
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

QImage Render(const VectorShadow& shadow, int scale, bool antialiased, Progress* progress)
{
    const QSize size = shadow.Size();
    if (size.isEmpty() || scale < 1 || !PngScaleFits(size, scale))
        return QImage();
    if (!antialiased) {
        const QImage exact = RenderExact(shadow);
        if (scale == 1 || exact.isNull())
            return exact;
        return exact.scaled(size * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return RenderAntialiased(shadow, scale, progress);
}

int Progress::Permille() const
{
    const qint64 total = m_total;
    return total > 0 ? static_cast<int>(std::min<qint64>(m_done, total) * 1000 / total) : 0;
}

void Progress::Begin(qint64 total)
{
    m_done = 0;
    m_total = total;
}

bool WritePdf(const VectorShadow& shadow, QIODevice& device, Progress* progress)
{
    const QSize size = shadow.Size();
    const std::vector<TurnRef> turns = AllTurns(shadow);
    std::vector<QByteArray> packed(turns.size());
    std::atomic<bool> shortOfMemory{false};
    ParallelFor(turns.size(), progress, [&](std::size_t i) {
        packed[i] = Deflate(TurnContent(*turns[i].run, *turns[i].turn, size));
        if (packed[i].isEmpty())
            shortOfMemory = true;
        if (progress)
            progress->Step();
    });
    if (Cancelled(progress) || shortOfMemory)
        return false;

    // The canvas at the screen's 96 pixels per inch, exactly, on a page of whole points
    // that holds all of it; a strip of background may show beyond.
    constexpr double kPointsPerPixel = 0.75;
    const QSize page(static_cast<int>(std::ceil(size.width() * kPointsPerPixel)),
                     static_cast<int>(std::ceil(size.height() * kPointsPerPixel)));
    QByteArray head;
    AppendColour(head, shadow.BackColor(), "rg");
    AppendRect(head, page);
    head += " f\n";
    AppendNumber(head, kPointsPerPixel);
    head += " 0 0 ";
    AppendNumber(head, -kPointsPerPixel);
    head += " 0 " + QByteArray::number(page.height()) + " cm\n";
    AppendRect(head, size);
    head += " W n\n";
    const QImage& picture = shadow.Underlay();
    if (!picture.isNull())
        head += "q " + QByteArray::number(picture.width()) + " 0 0 " + QByteArray::number(-picture.height()) + " 0 "
                + QByteArray::number(picture.height()) + " cm /Im1 Do Q\n";

    enum : int { kCatalog = 1, kPages, kPage, kInfo, kImage, kHead };
    const int firstTurn = kHead + 1;
    QByteArray contents = "[";
    for (int n = kHead; n < firstTurn + static_cast<int>(turns.size()); ++n)
        contents += QByteArray::number(n) + " 0 R ";
    contents += "]";
    QByteArray resources = "<< /ProcSet [/PDF /ImageC]";
    if (!picture.isNull())
        resources += " /XObject << /Im1 " + QByteArray::number(kImage) + " 0 R >>";
    resources += " >>";

    PdfFile pdf(device);
    bool ok = pdf.Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n")
              && pdf.Object(kCatalog, "<< /Type /Catalog /Pages " + QByteArray::number(kPages) + " 0 R >>")
              && pdf.Object(kPages, "<< /Type /Pages /Kids [" + QByteArray::number(kPage) + " 0 R] /Count 1 >>")
              && pdf.Object(kPage, "<< /Type /Page /Parent " + QByteArray::number(kPages) + " 0 R /MediaBox [0 0 "
                                       + QByteArray::number(page.width(), 'f', 6) + ' '
                                       + QByteArray::number(page.height(), 'f', 6) + "] /Resources " + resources
                                       + " /Contents " + contents + " >>")
              && pdf.Object(kInfo,
                            "<< /Creator (Tesmar Gyrano) /Producer (Tesmar Gyrano) /Title (Tesmar Gyrano drawing) >>");
    if (ok && !picture.isNull()) {
        const QByteArray pixels = Deflate(RgbBytes(picture));
        ok = !pixels.isEmpty()
             && pdf.Stream(kImage, pixels,
                           " /Type /XObject /Subtype /Image /Width " + QByteArray::number(picture.width()) + " /Height "
                               + QByteArray::number(picture.height()) + " /ColorSpace /DeviceRGB /BitsPerComponent 8");
    } else if (ok) {
        ok = pdf.Object(kImage, "null");
    }
    const QByteArray packedHead = ok ? Deflate(head) : QByteArray();
    if (ok && packedHead.isEmpty())
        qCWarning(lcExport) << "The PDF's first content stream cannot be compressed";
    ok = ok && !packedHead.isEmpty() && pdf.Stream(kHead, packedHead);
    for (std::size_t i = 0; ok && i < packed.size(); ++i) {
        ok = pdf.Stream(firstTurn + static_cast<int>(i), packed[i]);
        packed[i] = QByteArray();
    }
    return ok && pdf.End(kCatalog, kInfo) && !Cancelled(progress);
}

bool Export(const VectorShadow& shadow, const Choice& choice, const QString& path, QString* error, Progress* progress)
{
    const QSize size = shadow.Size();
    if (size.isEmpty())
        return Fail(error, tr("The canvas has no area to export."));
    if (progress) {
        const qint64 turns = static_cast<qint64>(AllTurns(shadow).size());
        progress->Begin(choice.format == Format::Png ? turns + 2 * static_cast<qint64>(ExportThreads()) + 1 : turns);
    }
    QImage picture;
    if (choice.format == Format::Png) {
        // Drawn before the file is touched, so that a lack of memory leaves it alone.
        picture = Render(shadow, choice.scale, true, progress);
        if (Cancelled(progress))
            return Fail(error, CancelledText());
        if (picture.isNull())
            return Fail(error, tr("There is not enough memory for a picture of %1 x %2 pixels.")
                                   .arg(qint64(size.width()) * choice.scale)
                                   .arg(qint64(size.height()) * choice.scale));
    }
    // An earlier file is never written over in place: a failed export must leave it whole.
    QString why;
    const bool done = FileWrite::Write(
        path, FileWrite::InPlace::Refused,
        [&](QIODevice& file, QString& own) {
            CheckedDevice device(file);
            own = tr("The file could not be written.");
            bool written = false;
            switch (choice.format) {
            case Format::Svg:
                written = WriteSvg(shadow, device, progress);
                break;
            case Format::Pdf:
                written = WritePdf(shadow, device, progress);
                break;
            case Format::Png: {
                const QByteArray bytes = EncodePngInBands(
                    picture, [progress] { return Cancelled(progress); },
                    [progress] {
                        if (progress)
                            progress->Step();
                    });
                written = !bytes.isEmpty() && device.write(bytes) == bytes.size();
                break;
            }
            }
            if (device.Failed())
                own = tr("Only part of the file could be written: the disk may be full.");
            if (Cancelled(progress))
                own = CancelledText();
            return written && !device.Failed() && !Cancelled(progress);
        },
        why);
    if (!done)
        return Fail(error, why);
    return true;
}

} // namespace VectorExport
