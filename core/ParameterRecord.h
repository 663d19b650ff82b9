// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// What one run is remembered by: the controls and state as they stand after the run.
struct ParameterRecordFields {
    int16_t firstRadius = 0; // HScroll2
    int16_t secondRadius = 0; // HScroll3, 0 kept as 0
    int16_t innerOffset = 0; // HScroll4
    int32_t penColor = 0;
    int32_t backgroundColor = 0;
    QString penWidthText; // Text1 as it stands, possibly empty
    float positionX = 0; // twips
    float positionY = 0;
    float sizeX = 0; // twips
    float sizeY = 0;
    int16_t graphicLevel = 0; // the shown level, 17 - HScroll1
};

// The one-line record of eleven labelled fields, without a line terminator.
QString BuildParameterRecord(const ParameterRecordFields& fields, const QLocale& locale = QLocale());

// The record with its Pen Color and Pen Width fields set anew where given; an empty
// record stays empty.
QString RecordWithPen(const QString& record, std::optional<int32_t> penColor, std::optional<QString> penWidthText);
