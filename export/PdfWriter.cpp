// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "export/ExportTurns.h"

#include "platform/Logging.h"

#include <QColor>
#include <QIODevice>

#include <zlib.h>

#include <atomic>
#include <charconv>
#include <cmath>

namespace VectorExport {

namespace {

// Shortest fixed-point text that reads back as the same double: PDF takes no exponents.
void AppendNumber(QByteArray& out, double v)
{
    // A fixed-point double needs most room near its smallest magnitudes, under 330 characters with
    // sign and leading zeros, so any finite value fits and the error code of to_chars goes unread.
    char buffer[400];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
    out.append(buffer, end - buffer);
}

// Channels of 0 to 255 become 0 to 1, so 51 is written as 0.2. The operator picks the use: "RG"
// sets the stroke colour, "rg" the fill colour.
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

// Adds only the path; the caller must follow it with "f" to fill or "W n" to clip.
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
    // The bound covers the worst case, so the output buffer cannot be too small. Even empty input
    // packs to a few bytes, which leaves an empty result free to mean failure.
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    QByteArray packed(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(raw.constData()),
                  static_cast<uLong>(raw.size()), Z_BEST_SPEED)
        != Z_OK)
        return QByteArray();
    // compress2 has replaced the bound in length with the size really used; the rest of the buffer
    // is uninitialised and must not reach the file.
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
    // The clip is set before the half-pixel shift so that its edges fall on whole pixels. A run
    // that covers the canvas needs none, as the page's first stream already clips to it.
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
    // The first vertex opens the path and the rest extend it, so the whole turn is a single
    // stroke.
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
    // Everything must be written through here, as the table's offsets are counted from these bytes
    // and not asked of the device. The count advances even when a write fails, so callers stop at
    // the first false.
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
    // The bytes must already be a zlib stream. Length counts them alone, without the line break
    // before endstream, and extra must start with a space because it follows that number directly.
    bool Stream(int number, const QByteArray& packed, const QByteArray& extra = QByteArray())
    {
        Begin(number);
        return Put(QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(packed.size()) + extra
                   + " /Filter /FlateDecode >>\nstream\n")
               && Put(packed) && Put("\nendstream\nendobj\n");
    }
    bool End(int root, int info)
    {
        // Taken before the table is written, since startxref must give the table's own beginning.
        const qint64 table = m_offset;
        QByteArray xref = "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        // Each entry must be exactly 20 bytes: offset 1234 becomes 0000001234, then the
        // generation, the letter and a two-byte line end.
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
        // Object numbers start at 1 and may come in any order, but a number never written would
        // stay in the table with offset 0.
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
    // Scan lines are padded to four bytes, so rows are copied one by one without the padding: a
    // width of 5 takes 15 bytes of a 16-byte line.
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype{rgb.width()} * 3);
    return bytes;
}

} // namespace

// Packs the turns in parallel, then writes the objects in sequence. False on cancel, lack of
// memory or a failed write, and the device may then hold part of a file.
bool WritePdf(const VectorShadow& shadow, QIODevice& device, Progress* progress)
{
    const QSize size = shadow.Size();
    const std::vector<TurnRef> turns = AllTurns(shadow);
    // One slot a turn, sized beforehand: workers need no lock, and drawing order survives whatever
    // order they finish in.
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
    // Rounded up: 801 pixels are 600.75 points and get a page of 601.
    const QSize page(static_cast<int>(std::ceil(size.width() * kPointsPerPixel)),
                     static_cast<int>(std::ceil(size.height() * kPointsPerPixel)));
    QByteArray head;
    AppendColour(head, shadow.BackColor(), "rg");
    AppendRect(head, page);
    head += " f\n";
    // PDF counts y upwards, so the matrix flips it: pixel row 0 lands on the page's top edge and
    // row 100 lies 75 points below. No q precedes it, because the turns' streams rely on this
    // matrix and clip.
    AppendNumber(head, kPointsPerPixel);
    head += " 0 0 ";
    AppendNumber(head, -kPointsPerPixel);
    head += " 0 " + QByteArray::number(page.height()) + " cm\n";
    AppendRect(head, size);
    head += " W n\n";
    const QImage& picture = shadow.Underlay();
    // An image fills the unit square with its first row at y = 1; the negative height turns it
    // upright again under the flipped matrix.
    if (!picture.isNull())
        head += "q " + QByteArray::number(picture.width()) + " 0 0 " + QByteArray::number(-picture.height()) + " 0 "
                + QByteArray::number(picture.height()) + " cm /Im1 Do Q\n";

    enum : int { kCatalog = 1, kPages, kPage, kInfo, kImage, kHead };
    const int firstTurn = kHead + 1;
    // The streams run as one in the listed order: background and picture from object 6, then the
    // turns from object 7.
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
        // Without a picture the number is still used, so that the table has no gap before the
        // first content stream.
        ok = pdf.Object(kImage, "null");
    }
    const QByteArray packedHead = ok ? Deflate(head) : QByteArray();
    if (ok && packedHead.isEmpty())
        qCWarning(lcExport) << "The PDF's first content stream cannot be compressed";
    ok = ok && !packedHead.isEmpty() && pdf.Stream(kHead, packedHead);
    // Each packed turn is released once written, so memory shrinks as the file grows.
    for (std::size_t i = 0; ok && i < packed.size(); ++i) {
        ok = pdf.Stream(firstTurn + static_cast<int>(i), packed[i]);
        packed[i] = QByteArray();
    }
    return ok && pdf.End(kCatalog, kInfo) && !Cancelled(progress);
}

} // namespace VectorExport
