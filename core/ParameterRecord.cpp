// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/ParameterRecord.h"

#include "dialogs/MeasurementUnits.h"

// Writes a run's settings as one line of labelled fields, and later rewrites the pen fields in
// place by searching for their labels. The labels written here must match those RecordWithPen
// looks for, or its edits silently do nothing. The locale shapes only the position and size
// numbers.
QString BuildParameterRecord(const ParameterRecordFields& f, const QLocale& locale)
{
    using MeasurementUnits::NumberToText;
    return QStringLiteral("Radius of the first circle: ") + QString::number(f.firstRadius)
           + QStringLiteral("; Radius of the second circle: ") + QString::number(f.secondRadius)
           + QStringLiteral("; Inner Offset: ") + QString::number(f.innerOffset) + QStringLiteral("; Pen Color: ")
           + QString::number(f.penColor) + QStringLiteral("; Background Color: ") + QString::number(f.backgroundColor)
           + QStringLiteral("; Pen Width: ") + f.penWidthText + QStringLiteral("; PositionX: ")
           + NumberToText(f.positionX, locale) + QStringLiteral("; PositionY: ") + NumberToText(f.positionY, locale)
           + QStringLiteral("; SizeX: ") + NumberToText(f.sizeX, locale) + QStringLiteral("; SizeY: ")
           + NumberToText(f.sizeY, locale) + QStringLiteral("; Graphic level: ") + QString::number(f.graphicLevel);
}

namespace {

// Replaces the text of one labelled field, up to the next separator or the end.
void SetField(QString& record, const QString& label, const QString& value)
{
    const qsizetype at = record.indexOf(label);
    // A missing label changes nothing, which is how an empty record stays empty.
    if (at < 0)
        return;
    const qsizetype from = at + label.size();
    // Starting past the label skips the semicolon the label itself begins with. With an empty pen
    // width the next one follows at once, so to equals from and the replacement only inserts.
    qsizetype to = record.indexOf(QLatin1Char(';'), from);
    if (to < 0)
        to = record.size();
    record.replace(from, to - from, value);
}

} // namespace

QString RecordWithPen(const QString& record, std::optional<int32_t> penColor, std::optional<QString> penWidthText)
{
    QString r = record;
    if (penColor)
        SetField(r, QStringLiteral("; Pen Color: "), QString::number(*penColor));
    // No value keeps the field, while an empty string blanks it.
    if (penWidthText)
        SetField(r, QStringLiteral("; Pen Width: "), *penWidthText);
    return r;
}
