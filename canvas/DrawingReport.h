// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

// The drawing report: the run history as plain text, one parameter record per line.
namespace DrawingReport {

// Records 1..count of the history, each followed by CR LF, in the single-byte
// code page (Latin-1; characters outside it become '?'). Records missing from
// the history give empty lines; a count of 0 or less gives nothing.
QByteArray ReportBytes(const QVector<QString>& history, int32_t count);

// Writes the report to fileName as FileWrite::WriteWholeFile writes: a failed write
// leaves whatever file was there. False on any failure, with the reason in *error.
bool WriteReport(const QString& fileName, const QVector<QString>& history, int32_t count, QString* error = nullptr);

} // namespace DrawingReport
