// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>

// The examples catalogue "Examples.exm" in the folder "examples" beside the executable:
// its location, its grammar and the tables that reading it fills.
namespace ExamplesCatalogue {

constexpr int kMaxSteps = 10;
// A catalogue is a few kilobytes; anything this large is not one and is refused unread.
constexpr qint64 kMaxFileBytes = qint64(16) * 1024 * 1024;

// One value per step 1..kMaxSteps; index 0 is allocated but never filled.
using StepIntegers = std::array<int32_t, kMaxSteps + 1>;
using StepReals = std::array<double, kMaxSteps + 1>;

// The in-memory catalogue. Every table counts from 1; index 0 is allocated but never read.
struct Catalogue {
    // Ends in '/'; previews are looked up relative to it.
    QString ExamplesFolder;
    int32_t ExampleCount = 0;
    // Every line of the file, verbatim, at its line number.
    QStringList ExampleLines;
    QVector<int32_t> ExampleStart;
    // Grows only as end lines are met, so an open last block has no entry.
    QVector<int32_t> ExampleEnd;
    QVector<QString> ExampleFile;
    QVector<int16_t> StepCount;
    QVector<StepIntegers> StepRadius1;
    QVector<StepIntegers> StepRadius2;
    QVector<StepIntegers> StepOffset;
    QVector<StepReals> StepPenColor;
    QVector<StepIntegers> StepPenWidth;
};

enum class ReadStatus {
    Missing, // no catalogue file: an empty catalogue, nothing to report
    NoExamples, // a file without any block-start line
    Read, // at least one example, all of it read
    Failed, // reading stopped; what was read before the failure stays
};

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QString error; // the description to show when status is Failed
};

// The program folder followed by "examples/", with exactly one '/' between them.
QString ExamplesFolderOf(const QString& programFolder);
QString CataloguePath(const QString& examplesFolder);

// Lines separated by CR LF, LF or CR; a terminator at the very end adds no empty line.
// The bytes are text in the system's 8-bit encoding.
QStringList SplitLines(const QByteArray& text);

// The rest of the first line from first to last (both included) whose leading characters
// equal key when both are upper-cased; "" when none matches or first > last. lines counts
// from 1 as ExampleLines does; numbers outside it are skipped.
QString GetSet(const QStringList& lines, const QString& key, int32_t first, int32_t last);

// Reads a field: optional blanks, an optional sign, digits, an optional decimal fraction,
// optional blanks. False for anything else. Digits beyond a double's range give infinity.
bool ReadNumber(const QString& field, double& value);

// Reads the catalogue beside the program. catalogue is replaced in every case.
ReadResult ReadCatalogue(const QString& programFolder, Catalogue& catalogue);
// Fills the tables from the file's lines (the first line first); keeps ExamplesFolder.
ReadResult ReadLines(const QStringList& lines, Catalogue& catalogue);

// A picture name stays inside the examples folder unless a ".." component leads out;
// a leading '\' or '/' is kept and names the folder itself ("examples//two.bmp").
// '\' counts as a folder separator too, so catalogues written elsewhere keep working.
bool PictureNameAllowed(const QString& name);
// The preview's path: the folder followed by the name, '\' turned into '/'.
QString PreviewPath(const QString& examplesFolder, const QString& name);

// "60 : -24 : 12 : 0 : 1": the five values of a step as the step list shows them.
QString StepText(const Catalogue& catalogue, int32_t example, int32_t step);
// The pen colour a step gives, rounded halves to even; false outside 0..&HFFFFFF.
bool PenColorOf(double value, int32_t& colour);
// The pen-width text a step gives: its width from 1 to 9, "1" otherwise.
QString PenWidthText(int32_t width);

} // namespace ExamplesCatalogue
