// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/DrawingReport.h"

#include "canvas/FileWrite.h"

#include <QIODevice>

namespace DrawingReport {

QByteArray ReportBytes(const QVector<QString>& history, int32_t count)
{
    QByteArray bytes;
    // The upper bound is taken once, before the first line.
    const int32_t upper = count;
    for (int32_t i = 1; i <= upper; ++i) {
        if (i < history.size())
            bytes += history.at(i).toLatin1();
        bytes += "\r\n";
    }
    return bytes;
}

bool WriteReport(const QString& fileName, const QVector<QString>& history, int32_t count, QString* error)
{
    const QByteArray bytes = ReportBytes(history, count);
    return FileWrite::WriteWholeFile(
        fileName, [&](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

} // namespace DrawingReport
