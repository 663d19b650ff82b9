// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/ExamplesCatalogue.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace ExamplesCatalogue {

namespace {

// Finds the examples file under the program folder, reads it and fills tables that count lines,
// examples and steps from 1. ReadCatalogue checks the file and passes its bytes through SplitLines
// to ReadLines, which first scans for block markers and then looks up each example's keys with
// GetSet. Step fields go through ReadNumber and ToInteger before they are stored. The remaining
// functions work on the results: they check and build picture paths and turn stored step values
// into text or a pen colour.
const QString kStartMarker = QStringLiteral("[EXAMPLE]");
const QString kEndMarker = QStringLiteral("[ENDEXAMPLE]");
const QString kPictureKey = QStringLiteral("file=");
constexpr int kFieldCount = 5;

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool OnlyBlanks(const QString& text)
{
    for (const QChar c : text)
        if (!IsBlank(c))
            return false;
    return true;
}

// The '=' belongs to the key, so looking for step 1 ("1=") does not match a line that starts with
// "10=".
QString StepKey(int step)
{
    return QString::number(step) + QLatin1Char('=');
}

// Rounds halves to even into a 32-bit integer; false when the result does not fit.
bool ToInteger(double value, int32_t& result)
{
    // Halves go to even under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused along with infinities. The cast below would be undefined for such values.
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        return false;
    result = static_cast<int32_t>(rounded);
    return true;
}

QString TooLarge(int32_t step, int32_t startLine)
{
    return QStringLiteral("Examples.exm, line %1: a value of step %2 is too large.").arg(startLine).arg(step);
}

} // namespace

QString ExamplesFolderOf(const QString& programFolder)
{
    if (programFolder.endsWith(QLatin1Char('/')))
        return programFolder + QStringLiteral("examples/");
    return programFolder + QStringLiteral("/examples/");
}

QString CataloguePath(const QString& examplesFolder)
{
    return examplesFolder + QStringLiteral("Examples.exm");
}

QStringList SplitLines(const QByteArray& text)
{
    // Blank lines are kept, because positions in this list become the line numbers used in error
    // messages: "a\n\nb" gives "a", "" and "b".
    QStringList lines;
    qsizetype begin = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << QString::fromLocal8Bit(text.constData() + begin, i - begin);
        // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line.
        if (c == '\r' && i + 1 < size && text.at(i + 1) == '\n')
            ++i;
        begin = i + 1;
    }
    // Adds a last line that has no terminator; after a final terminator begin equals size and
    // nothing is added.
    if (begin < size)
        lines << QString::fromLocal8Bit(text.constData() + begin, size - begin);
    return lines;
}

QString GetSet(const QStringList& lines, const QString& key, int32_t first, int32_t last)
{
    const QString upperKey = key.toUpper();
    // Clamping to 1 skips the placeholder at index 0, and clamping to the last index keeps at() in
    // range. An empty list gives an upper bound of -1, so the loop does not run.
    const int32_t from = std::max<int32_t>(first, 1);
    const int32_t to = static_cast<int32_t>(std::min<qsizetype>(last, lines.size() - 1));
    for (int32_t n = from; n <= to; ++n) {
        const QString& line = lines.at(n);
        // The match starts at the first character, so an indented key is not found. With duplicate
        // keys the first line wins, and the value keeps its case and blanks.
        if (line.size() >= key.size() && line.left(key.size()).toUpper() == upperKey)
            return line.mid(key.size());
    }
    return QString();
}

// Checks the shape by hand before converting, so exponents such as "1e3" and two numbers such as
// "1 2" are refused. On false, value is left untouched.
bool ReadNumber(const QString& field, double& value)
{
    qsizetype i = 0;
    const qsizetype n = field.size();
    while (i < n && IsBlank(field.at(i)))
        ++i;
    const qsizetype numberStart = i;
    if (i < n && (field.at(i) == QLatin1Char('+') || field.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && IsDigit(field.at(i))) {
        ++i;
        ++digits;
    }
    if (i < n && field.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && IsDigit(field.at(i))) {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, while "", "-" and "."
    // fail here.
    if (digits == 0)
        return false;
    const qsizetype numberEnd = i;
    while (i < n && IsBlank(field.at(i)))
        ++i;
    if (i != n)
        return false;
    // The text is plain decimal by now; the C locale reads it whatever the user's settings.
    // An overflow reads as infinity, an underflow as 0.
    const QString number = field.mid(numberStart, numberEnd - numberStart);
    bool ok = false;
    value = number.toDouble(&ok);
    // An overflow also clears ok but must stay infinite, so that the caller's range checks can
    // refuse it instead of reading 0.
    if (!ok && !std::isinf(value))
        value = 0;
    return true;
}

ReadResult ReadCatalogue(const QString& programFolder, Catalogue& catalogue)
{
    // Cleared before the first check, so a missing or unreadable file leaves an empty catalogue
    // that still knows its folder.
    catalogue = Catalogue{};
    catalogue.ExamplesFolder = ExamplesFolderOf(programFolder);
    const QString path = CataloguePath(catalogue.ExamplesFolder);
    // Only an ordinary file counts: a folder, a device or a pipe is no catalogue.
    if (!QFileInfo(path).isFile())
        return {ReadStatus::Missing, QString()};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ReadStatus::Failed, file.errorString()};
    if (file.size() > kMaxFileBytes)
        return {ReadStatus::Failed, QStringLiteral("Examples.exm is too large to be an examples file.")};
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself; without this test a partly read file would be parsed as
    // if it were complete.
    if (file.error() != QFileDevice::NoError)
        return {ReadStatus::Failed, file.errorString()};
    file.close();
    return ReadLines(SplitLines(bytes), catalogue);
}

ReadResult ReadLines(const QStringList& lines, Catalogue& catalogue)
{
    // Copied out first, because the reset on the next line clears it.
    const QString folder = catalogue.ExamplesFolder;
    catalogue = Catalogue{};
    catalogue.ExamplesFolder = folder;
    Catalogue& c = catalogue;

    // The line scan: every line kept, markers numbered as they come.
    c.ExampleLines.reserve(lines.size() + 1);
    // The empty entry at index 0 makes list index and file line number the same.
    c.ExampleLines << QString();
    c.ExampleStart.resize(1);
    c.ExampleEnd.resize(1);
    for (const QString& line : lines) {
        c.ExampleLines << line;
        const auto number = static_cast<int32_t>(c.ExampleLines.size() - 1);
        // Markers match in either case but must fill the whole line; a trailing blank makes it an
        // ordinary line.
        const QString upper = line.toUpper();
        if (upper == kStartMarker) {
            ++c.ExampleCount;
            c.ExampleStart.resize(c.ExampleCount + 1);
            c.ExampleStart[c.ExampleCount] = number;
        } else if (upper == kEndMarker) {
            // An end line before any start is kept at index 0, where nothing reads it.
            if (c.ExampleEnd.size() < c.ExampleCount + 1)
                c.ExampleEnd.resize(c.ExampleCount + 1);
            // A second end line before the next start overwrites the first, so the block reaches
            // to the later one.
            c.ExampleEnd[c.ExampleCount] = number;
        }
    }
    if (c.ExampleCount == 0)
        return {ReadStatus::NoExamples, QString()};

    // One more than the number of examples, since index 0 stays unused.
    const int32_t count = c.ExampleCount + 1;
    c.ExampleFile = QVector<QString>(count);
    c.StepCount = QVector<int16_t>(count, 0);
    c.StepRadius1 = QVector<StepIntegers>(count, StepIntegers{});
    c.StepRadius2 = QVector<StepIntegers>(count, StepIntegers{});
    c.StepOffset = QVector<StepIntegers>(count, StepIntegers{});
    c.StepPenColor = QVector<StepReals>(count, StepReals{});
    c.StepPenWidth = QVector<StepIntegers>(count, StepIntegers{});

    for (int32_t i = 1; i <= c.ExampleCount; ++i) {
        const int32_t first = c.ExampleStart.at(i);
        // The end table is shorter than the start table when the last block was never closed.
        // Examples before it are already filled in by now and stay so.
        if (i >= c.ExampleEnd.size())
            return {ReadStatus::Failed,
                    QStringLiteral("Examples.exm, line %1: the example has no [ENDEXAMPLE] line.").arg(first)};
        const int32_t last = c.ExampleEnd.at(i);
        c.ExampleFile[i] = GetSet(c.ExampleLines, kPictureKey, first, last);
        for (int j = 1; j <= kMaxSteps; ++j) {
            const QString list = GetSet(c.ExampleLines, StepKey(j), first, last);
            // Steps must be numbered without gaps: if step 2 is missing or blank, step 3 is not
            // looked at.
            if (OnlyBlanks(list))
                break;
            const QStringList fields = list.split(QLatin1Char(','));
            // Starts at zero, so a short list such as "60,-24" leaves offset, colour and width at
            // 0. Fields past the fifth are ignored, and an unreadable one counts as 0.
            std::array<double, kFieldCount> values{};
            for (int f = 0; f < kFieldCount && f < fields.size(); ++f)
                if (!ReadNumber(fields.at(f), values[f]))
                    values[f] = 0;
            int32_t radius1 = 0;
            int32_t radius2 = 0;
            int32_t offset = 0;
            int32_t width = 0;
            // All values are converted before the tables are touched, so a refused step leaves
            // nothing behind. The colour has only to be finite here; its range is tested in
            // PenColorOf.
            if (!ToInteger(values[0], radius1) || !ToInteger(values[1], radius2) || !ToInteger(values[2], offset)
                || !std::isfinite(values[3]) || !ToInteger(values[4], width))
                return {ReadStatus::Failed, TooLarge(j, first)};
            c.StepRadius1[i][j] = radius1;
            c.StepRadius2[i][j] = radius2;
            c.StepOffset[i][j] = offset;
            // A negative zero would show as "-0" in the step list.
            c.StepPenColor[i][j] = values[3] + 0.0;
            c.StepPenWidth[i][j] = width;
            // Set after the values are stored, so the count covers complete steps only.
            c.StepCount[i] = static_cast<int16_t>(j);
        }
    }
    return {ReadStatus::Read, QString()};
}

bool PictureNameAllowed(const QString& name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Compares whole components: "a\..\b" is refused, while "a..b.bmp" is allowed.
    const QStringList parts = path.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

// Does not check the name itself; PictureNameAllowed is the separate test for "..".
QString PreviewPath(const QString& examplesFolder, const QString& name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return examplesFolder + path;
}

// The indexes must lie within the tables, as at() does not accept others. Fifteen digits keep a
// large colour such as 16777215 out of exponent form.
QString StepText(const Catalogue& catalogue, int32_t example, int32_t step)
{
    const QString separator = QStringLiteral(" : ");
    return QString::number(catalogue.StepRadius1.at(example).at(step)) + separator
           + QString::number(catalogue.StepRadius2.at(example).at(step)) + separator
           + QString::number(catalogue.StepOffset.at(example).at(step)) + separator
           + QString::number(catalogue.StepPenColor.at(example).at(step), 'g', 15) + separator
           + QString::number(catalogue.StepPenWidth.at(example).at(step));
}

bool PenColorOf(double value, int32_t& colour)
{
    // Rounding comes before the range test, so -0.4 is accepted as 0 but 16777215.5 becomes
    // 16777216 and is refused. NaN fails too, and colour is then left unchanged.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= 0 && rounded <= 0xFFFFFF))
        return false;
    colour = static_cast<int32_t>(rounded);
    return true;
}

QString PenWidthText(int32_t width)
{
    return width >= 1 && width <= 9 ? QString::number(width) : QStringLiteral("1");
}

} // namespace ExamplesCatalogue
