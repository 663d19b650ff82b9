// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "export/VectorExport.h"

#include "canvas/FileWrite.h"
#include "export/ExportTurns.h"
#include "export/PngBands.h"
#include "platform/FreeMemory.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>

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
    // Every scale stays in the list, so that the list is the same for every canvas; one
    // that does not fit is refused, with the reason, when it is chosen.
    static_cast<void>(canvas);
    for (int scale : {1, 2, 4, 8})
        choices << Choice{QStringLiteral("PNG picture x%1 (*.png)").arg(scale), QStringLiteral(".png"), Format::Png,
                          scale};
    return choices;
}

int LargestPngScale(const QSize& canvas)
{
    int largest = 1;
    for (int scale : {2, 4, 8})
        if (PngScaleFits(canvas, scale))
            largest = scale;
    return largest;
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

bool Export(const VectorShadow& shadow, const Choice& choice, const QString& path, QString* error, Progress* progress)
{
    const QSize size = shadow.Size();
    if (size.isEmpty())
        return Fail(error, tr("The canvas has no area to export."));
    if (progress) {
        const qint64 turns = static_cast<qint64>(AllTurns(shadow).size());
        progress->Begin(choice.format == Format::Png ? turns + PngSteps(size.height() * choice.scale) : turns);
    }
    // Declared first, so that it runs once the picture and the encoded file are gone.
    struct MemoryBack {
        ~MemoryBack() { FreeMemory::ReturnToSystem(); }
    } memoryBack;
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
