// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/DocumentFile.h"


#include "canvas/FileWrite.h"
#include "canvas/ForeignDecoder.h"
#include "canvas/PictureFile.h"
#include "canvas/PngHeader.h"
#include "document/DrawingEdit.h"
#include "core/CurveGeometry.h"
#include "platform/Logging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>

namespace DocumentFile {

namespace {

// Converts a drawing to JSON text and back, and saves and loads that text as a file. Reading goes
// from cheap checks to costly ones: byte size, number of values, JSON syntax, format and version,
// then the canvas, its picture, the runs and the settings. One Fields object passes through all
// the readers and keeps the first failure, which Sentence turns into the text for the user. Runs
// also draw on shared budgets of turns and points, and their total rebuilding work is compared
// with a computed maximum. A document is handed out only when no read has failed.
QString tr(const char* text)
{
    return QCoreApplication::translate("DocumentFile", text);
}

// The steps a run can take: graphic levels 1 to 16, pixels or pen.
bool StepAllowed(float step, bool penMode)
{
    // The comparison is exact: a step passes only if it is the very float CurveAngleStep gives for
    // a whole level with the divisor of the run's mode. A pen step in a pixel run is refused
    // unless both divisors happen to give it.
    for (int level = 1; level <= 16; ++level)
        if (CurveAngleStep(static_cast<float>(level), penMode ? kPenDivisor : kPixelDivisor) == step)
            return true;
    return false;
}

// What rebuilding costs, in pixels painted: each point is a pixel or a pen's dot,
// and a cropped run copies its part of the canvas out and back.
qint64 RebuildWork(const std::vector<ShadowRun>& runs, const QSize& canvas)
{
    // A pen dot counts as width times width, so a turn of 100 points at width 3 costs 900, while
    // in pixel mode it costs 100 whatever its width. A run clipped to 200 by 100 on a larger
    // canvas adds 2 * 200 * 100 = 40000.
    qint64 work = 0;
    for (const ShadowRun& r : runs) {
        const qint64 perTurn = CurvePointsPerTurn(r.run.angleStep);
        for (const ShadowTurn& t : r.turns)
            work += perTurn * (r.run.penMode ? qint64(t.width) * t.width : 1);
        if (r.clip != canvas)
            work += 2 * qint64(r.clip.width()) * r.clip.height();
    }
    return work;
}

// The most a person could have had drawn: a thousand of the longest runs the controls
// allow, at the widest pen the pen width box takes.
qint64 MaxRebuildWork()
{
    // The search over all radii and levels runs once, on the first call, and the result is kept
    // for later ones. A second radius of 0 is left out because no run is recorded with it.
    static const qint64 most = [] {
        constexpr int kWidestPen = 9;
        double turns = 0;
        for (int R = 1; R <= 150; ++R)
            for (int r = -80; r <= 80; ++r)
                if (r != 0)
                    turns = std::max(turns, CurveTurnCount(int16_t(R), int16_t(r)));
        qint64 pixels = 0; // a turn's points at width 1, a turn's dots' pixels at the widest pen
        // Both modes are tried at each level, since pixel mode may plot more points but a pen dot
        // of width 9 covers 81 pixels.
        for (int level = 1; level <= 16; ++level) {
            pixels = std::max<qint64>(pixels, CurvePointsPerTurn(CurveAngleStep(float(level), kPixelDivisor)));
            pixels = std::max<qint64>(pixels, qint64(CurvePointsPerTurn(CurveAngleStep(float(level), kPenDivisor)))
                                                  * kWidestPen * kWidestPen);
        }
        // The most turns and the most pixels a turn may come from different settings, so the
        // product is an upper bound that a real run need not reach.
        return 1000 * qint64(turns) * pixels;
    }();
    return most;
}

QJsonArray Pair(int a, int b)
{
    return QJsonArray{a, b};
}

// How a document was refused: each kind has its own sentence.
enum class Refusal { Damaged, NotADrawing, LaterVersion, TooLarge };

// A value as the file wrote it, for the sentence that names it.
QString Shown(const QJsonValue& v)
{
    // Whole numbers are written without exponent or fraction, and the bound of 1e18 keeps the cast
    // within qint64. Others get 17 digits, enough to tell any two doubles apart.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 1e18)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    // A long text is cut to 40 characters so that it cannot swamp the sentence it is quoted in.
    if (v.isString())
        return v.toString().left(40);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, an array or an object has no short form; the empty result makes Named give the field's
    // name alone.
    return QString();
}

// "the first radius 1000000000000": a field's name, then its value where it has one.
QString Named(const char* name, const QJsonValue& v)
{
    const QString value = Shown(v);
    return value.isEmpty() ? tr(name) : tr(name) + QLatin1Char(' ') + value;
}

// Reads fields one by one; the first failure is kept and every later read fails too.
// Names are phrases for the user ("the first radius"), the control's range in numbers.
class Fields
{
public:
    // The message doubles as the flag, so a failure must always be given a text that is not empty.
    bool Failed() const { return !m_error.isEmpty(); }
    const QString& Error() const { return m_error; }
    Refusal Kind() const { return m_kind; }
    void Fail(const QString& what, Refusal kind = Refusal::Damaged)
    {
        // Later failures are often only consequences of the first, such as fields read from an
        // object that was not there, so they do not replace it or its kind.
        if (m_error.isEmpty()) {
            m_error = what;
            m_kind = kind;
        }
    }

    // An integer within [low, high], written as a JSON number without a fraction.
    qint64 Integer(const QJsonValue& v, qint64 low, qint64 high, const char* name)
    {
        // A value that is not a number becomes NaN here, and the tests below name the reason
        // before d is used as an integer.
        const double d = v.toDouble(std::nan(""));
        if (Failed())
            return low;
        // The order decides the message: an absent value, then a wrong type, then a fraction, then
        // the range. For limits 1 to 150, "7" in quotes is not a number, 7.5 is not a whole number
        // and 151 is outside.
        if (v.isUndefined() || v.isNull()) {
            Fail(tr("%1 is missing").arg(tr(name)));
        } else if (!v.isDouble() || !std::isfinite(d)) {
            Fail(tr("%1 is not a number").arg(Named(name, v)));
        } else if (d != std::floor(d)) {
            Fail(tr("%1 is not a whole number").arg(Named(name, v)));
        } else if (d < static_cast<double>(low) || d > static_cast<double>(high)) {
            Fail(tr("%1 is outside %2 to %3").arg(Named(name, v)).arg(low).arg(high));
        } else {
            return static_cast<qint64>(d);
        }
        // Failure gives the lower limit, so callers that go on before checking Failed still hold a
        // value in range.
        return low;
    }
    QJsonObject Object(const QJsonValue& v, const char* name)
    {
        if (!v.isObject())
            Fail(tr("%1 is missing").arg(tr(name)));
        // Anything but an object yields an empty one, whose fields then read as undefined; callers
        // need no check of their own before asking for them.
        return v.toObject();
    }
    QJsonArray Array(const QJsonValue& v, qint64 maxSize, const char* name)
    {
        if (!v.isArray())
            Fail(tr("%1 is missing").arg(tr(name)));
        else if (v.toArray().size() > maxSize)
            Fail(tr("%1 are more than %2").arg(tr(name)).arg(maxSize));
        // After any failure, even one from an earlier field, the array comes back empty, so no
        // loop runs over a list that was refused for its length.
        return Failed() ? QJsonArray() : v.toArray();
    }
    bool Boolean(const QJsonValue& v, const char* name)
    {
        if (!v.isBool())
            Fail(tr("%1 is not true or false").arg(tr(name)));
        return v.toBool();
    }
    QString Text(const QJsonValue& v, qsizetype maxLength, const char* name)
    {
        // The length is tested last, as only a string has one. An empty string passes; a caller
        // that needs more must test for it.
        if (v.isUndefined() || v.isNull())
            Fail(tr("%1 is missing").arg(tr(name)));
        else if (!v.isString())
            Fail(tr("%1 is not a text").arg(Named(name, v)));
        else if (v.toString().size() > maxLength)
            Fail(tr("%1 is longer than %2 characters").arg(tr(name)).arg(maxLength));
        return v.toString();
    }
    // What the pen width box can hold: one digit 1 to 9, or nothing.
    QString PenWidth(const QJsonValue& v, const char* name)
    {
        const QString text = Text(v, 16, name);
        // The limit of 16 characters above only bounds what is read; this is the real rule. "5"
        // and an empty text pass, while "12", "0" and " 5" are refused.
        const bool digit = text.size() == 1 && text.at(0) >= QLatin1Char('1') && text.at(0) <= QLatin1Char('9');
        if (!Failed() && !text.isEmpty() && !digit)
            Fail(tr("%1 is outside 1 to 9").arg(Named(name, v)));
        return text;
    }
    QSize Size(const QJsonValue& v, int maxWidth, int maxHeight, const char* name)
    {
        const QJsonArray a = Array(v, 2, name);
        // A wrong count fails first. The two reads below then find undefined elements or values in
        // range, and either way the message about the pair stays.
        if (a.size() != 2)
            Fail(tr("%1 is not a width and a height").arg(tr(name)));
        const auto w = static_cast<int>(Integer(a.at(0), 1, maxWidth, name));
        const auto h = static_cast<int>(Integer(a.at(1), 1, maxHeight, name));
        return QSize(w, h);
    }

private:
    QString m_error;
    Refusal m_kind = Refusal::Damaged;
};

// The sentence the user reads: the file's name, then what is wrong with it.
QString Sentence(const QString& name, const Fields& f)
{
    // A document read from memory may have no name, and the sentence still needs a subject.
    const QString shown = name.isEmpty() ? tr("The document") : name;
    switch (f.Kind()) {
    case Refusal::NotADrawing:
        return tr("%1 is not a Tesmar Gyrano drawing.").arg(shown);
    case Refusal::LaterVersion:
        return tr("%1 was made by a later version of Tesmar Gyrano.").arg(shown);
    case Refusal::TooLarge:
        return tr("%1 is too large to be a Tesmar Gyrano drawing.").arg(shown);
    case Refusal::Damaged:
        break;
    }
    // Only a damaged document shows the detailed reason. Passing both texts to one arg call keeps
    // a "%2" in a file's name from being replaced by the reason.
    return tr("%1 is damaged: %2.").arg(shown, f.Error());
}

// The values a document within the limits can hold at most: a run's dozen fields and a
// turn's four numbers, and a few more at the top. More means more than the limits allow.
constexpr qint64 kMaxValues = kMaxRuns * 20 + kMaxTurns * 5 + 100;

// Counts the separators outside strings without parsing, so that a file of millions of
// values is refused before the parser builds them.
bool FewEnoughValues(const QByteArray& bytes)
{
    // Each value follows a comma or an opening bracket, so these bound the number of values:
    // {"a":[1,2]} has three separators. The count may run a little high, never low, for
    // well-formed text.
    qint64 separators = 0;
    bool inString = false;
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const char c = bytes[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and the commas after it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((c == ',' || c == '[' || c == '{') && ++separators > kMaxValues) {
            return false;
        }
    }
    // Text with an unclosed string also gets here; the syntax is left to the parser.
    return true;
}

QImage ReadUnderlay(const QByteArray& png, const QSize& canvas, Fields& f, bool* outOfTime)
{
    // The size comes from the header alone, so a picture with huge dimensions is refused before
    // anything allocates room for its pixels.
    const QSize size = PngHeader::Size(png);
    if (!size.isValid()) {
        f.Fail(tr("its picture is not a PNG picture"));
        return QImage();
    }
    // The limits of every picture, and no larger than the canvas it lies on.
    if (!PictureFile::SizeAllowed(size.width(), size.height()) || size.width() > canvas.width()
        || size.height() > canvas.height()) {
        f.Fail(tr("its picture is larger than its canvas or than a picture may be"));
        return QImage();
    }
    // A document may come from anyone: its picture is decoded in the confined helper,
    // as a loaded PNG is; only the signature and IHDR are read here.
    QString why;
    // Starting from Failed means that a time-out is reported only if the decoder sets it. The
    // earlier returns leave the caller's flag untouched.
    ForeignDecoder::Outcome outcome = ForeignDecoder::Outcome::Failed;
    const QImage image = ForeignDecoder::Decode(png, &why, &outcome, ForeignDecoder::Kind::Raster);
    if (outOfTime)
        *outOfTime = outcome == ForeignDecoder::Outcome::TimedOut;
    // The limits were checked against the header's size, so a decoded picture of another size is
    // refused, even if it would fit the canvas.
    if (image.isNull() || image.size() != size) {
        // The decoder's own reason goes to the log; the user gets the general sentence.
        if (!why.isEmpty())
            qCWarning(lcDocument) << "The picture in a document cannot be decoded:" << why;
        f.Fail(tr("the picture in it could not be decoded"));
        return QImage();
    }
    return image;
}

// A plain name in the folder the reader allows, never a path that leads elsewhere.
QByteArray ReadUnderlayFile(const QString& name, const QString& folder, Fields& f)
{
    // Without a folder from the caller every file reference is refused. The test for a leading dot
    // rules out "..", and hidden files with it. If an earlier read failed, that message stays.
    if (f.Failed() || folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/'))
        || name.startsWith(QLatin1Char('.'))) {
        f.Fail(tr("its picture's file is not allowed here"));
        return QByteArray();
    }
    QFile file(folder + QLatin1Char('/') + name);
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly)) {
        f.Fail(tr("its picture's file cannot be read"));
        return QByteArray();
    }
    // The read is capped as well, since the file may have grown after its size was asked.
    return file.read(kMaxFileBytes);
}

// Both budgets belong to the whole document and are reduced by each run, so the order of calls
// matters and one pair of variables must serve all runs.
ShadowRun ReadRun(const QJsonValue& value, const QSize& canvas, qint64& turnsLeft, qint64& pointsLeft, Fields& f)
{
    ShadowRun r;
    const QJsonObject o = f.Object(value, "a run");
    RunRecord& run = r.run;
    run.firstRadius = static_cast<int16_t>(f.Integer(o.value(QLatin1String("firstRadius")), 1, 150, "a run's first radius"));
    run.secondRadius = static_cast<int16_t>(f.Integer(o.value(QLatin1String("secondRadius")), -80, 80, "a run's second radius"));
    // The record holds a float, but only whole offsets are accepted, as the control gives.
    run.innerOffset = static_cast<float>(f.Integer(o.value(QLatin1String("innerOffset")), 0, 30, "a run's inner offset"));
    run.penMode = f.Boolean(o.value(QLatin1String("penMode")), "a run's pen mode");
    run.penColor = static_cast<OleColor>(f.Integer(o.value(QLatin1String("penColor")), 0, 0xFFFFFF, "a run's pen colour"));
    const QJsonValue step = o.value(QLatin1String("angleStep"));
    run.angleStep = static_cast<float>(step.toDouble());
    // The file's double must survive the narrowing to float unchanged. Write widens a float, which
    // loses nothing, so its own steps pass; a typed 0.1 does not, because no float equals it
    // exactly.
    if (!step.isDouble() || static_cast<double>(run.angleStep) != step.toDouble()
        || !StepAllowed(run.angleStep, run.penMode))
        f.Fail(tr("a run's angle step %1 is not the step of a graphic level").arg(Shown(step)));
    // The range -80 to 80 includes 0, so it needs this test of its own.
    if (run.secondRadius == 0)
        f.Fail(tr("a run's second radius is 0, which is drawn as 10"));
    // The clip may be smaller than the canvas in either direction but never larger.
    r.clip = f.Size(o.value(QLatin1String("clip")), canvas.width(), canvas.height(), "a run's clip");
    // The field is optional: a document without it keeps the run's default and is still read.
    if (o.contains(QLatin1String("hidden")))
        r.hidden = f.Boolean(o.value(QLatin1String("hidden")), "whether a run is hidden");
    // The turn count and the points per turn are computed from the radii and the step, so these
    // must have passed first.
    if (f.Failed())
        return r;

    const auto lastTurn = static_cast<int16_t>(CurveTurnCount(run.firstRadius, run.secondRadius));
    const qint64 pointsPerTurn = CurvePointsPerTurn(run.angleStep);
    // The limit is what earlier runs have left over: with 100 turns left, a run of 101 is refused.
    const QJsonArray turns = f.Array(o.value(QLatin1String("turns")), turnsLeft, "the turns of all runs");
    turnsLeft -= turns.size();
    // The points follow from the number of turns, so too large a run is refused before its turns
    // are read. With 50 points a turn and 1000 left, 20 turns pass and 21 do not.
    if (turns.size() * pointsPerTurn > pointsLeft)
        f.Fail(tr("the runs draw more than %1 points").arg(kMaxPoints));
    pointsLeft -= turns.size() * pointsPerTurn;
    r.turns.reserve(static_cast<size_t>(turns.size()));
    for (const QJsonValue& t : turns) {
        if (f.Failed())
            break;
        const QJsonArray a = f.Array(t, 4, "a turn");
        if (a.size() != 4)
            f.Fail(tr("a turn is not four numbers"));
        ShadowTurn turn;
        // The number cannot exceed the turns that these radii need. It need not start at 1 or be
        // without gaps, since a crop or a clearing can leave only part of a run.
        turn.turn = static_cast<int16_t>(f.Integer(a.at(0), 1, lastTurn, "a turn's number"));
        turn.centreX = static_cast<int32_t>(f.Integer(a.at(1), -kMaxCentre, kMaxCentre, "a turn's centre"));
        turn.centreY = static_cast<int32_t>(f.Integer(a.at(2), -kMaxCentre, kMaxCentre, "a turn's centre"));
        turn.width = static_cast<int16_t>(f.Integer(a.at(3), 1, kMaxPenWidth, "a turn's pen width"));
        r.turns.push_back(turn);
    }
    // Code that lists runs takes width and centre from the first turn. When the array itself was
    // refused, this adds nothing to the first message.
    if (r.turns.empty())
        f.Fail(tr("a run has no turns"));
    return r;
}

DrawingSettings ReadSettings(const QJsonValue& value, Fields& f)
{
    DrawingSettings s;
    const QJsonObject o = f.Object(value, "the block of settings");
    s.graphicLevelBar
        = static_cast<int16_t>(f.Integer(o.value(QLatin1String("graphicLevelBar")), 1, 16, "the graphic level bar"));
    s.firstRadius = static_cast<int16_t>(f.Integer(o.value(QLatin1String("firstRadius")), 1, 150, "the first radius"));
    // Here 0 is allowed, unlike in a run: this is the control's value, not the radius that was
    // drawn.
    s.secondRadius
        = static_cast<int16_t>(f.Integer(o.value(QLatin1String("secondRadius")), -80, 80, "the second radius"));
    s.innerOffset = static_cast<int16_t>(f.Integer(o.value(QLatin1String("innerOffset")), 0, 30, "the inner offset"));
    s.penWidthText = f.PenWidth(o.value(QLatin1String("penWidth")), "the pen width");
    s.penColor = static_cast<OleColor>(f.Integer(o.value(QLatin1String("penColor")), 0, 0xFFFFFF, "the pen colour"));
    s.backgroundColor
        = static_cast<OleColor>(f.Integer(o.value(QLatin1String("backgroundColor")), 0, 0xFFFFFF, "the background colour"));
    // Only more than two elements fail here. With fewer, reading past the end gives an undefined
    // value, which Integer refuses.
    const QJsonArray centre = f.Array(o.value(QLatin1String("centre")), 2, "the centre");
    s.centerX = static_cast<int32_t>(f.Integer(centre.at(0), -kMaxCentre, kMaxCentre, "the centre"));
    s.centerY = static_cast<int32_t>(f.Integer(centre.at(1), -kMaxCentre, kMaxCentre, "the centre"));
    s.scaleMode = static_cast<int16_t>(f.Integer(o.value(QLatin1String("scaleMode")), 0, 7, "the scale mode"));
    return s;
}

} // namespace

// Writing, recognising a document and telling one that was cut short all depend on this exact
// text; changing it makes existing files unreadable.
QString FormatName()
{
    return QStringLiteral("tesmar-gyrano-drawing");
}

QByteArray UnderlayPng(const QImage& underlay, bool fast)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Low compression trades a larger result for less time. PNG loses nothing, so the pixels are
    // the same either way.
    if (fast)
        writer.setCompression(1);
    if (!writer.write(underlay)) {
        qCWarning(lcDocument) << "The picture cannot be encoded as PNG:" << writer.errorString();
        // Empty means failure; Write passes it on as an empty document and Save reports it.
        return QByteArray();
    }
    return png;
}

QByteArray Write(const DrawingDocument& document, const WriteOptions& options)
{
    const VectorShadow& shadow = document.shadow;
    QJsonObject root;
    root.insert(QLatin1String("format"), FormatName());
    root.insert(QLatin1String("version"), kVersion);
    QJsonObject canvas;
    canvas.insert(QLatin1String("size"), Pair(shadow.Size().width(), shadow.Size().height()));
    canvas.insert(QLatin1String("background"), shadow.BackColor());
    // No picture means no entry at all, and Read takes its absence to mean a canvas without one.
    if (!shadow.Underlay().isNull()) {
        QJsonObject underlay;
        // Only the name is written, so the caller must have the PNG under that name in the folder
        // it later gives to Read.
        if (!options.underlayFile.isEmpty()) {
            underlay.insert(QLatin1String("file"), options.underlayFile);
        } else {
            // A caller that already holds the encoded picture can hand it over and spare the
            // encoding, which matters when the same picture is written repeatedly.
            const QByteArray png = options.underlayPng ? *options.underlayPng : UnderlayPng(shadow.Underlay());
            if (png.isEmpty())
                return QByteArray();
            underlay.insert(QLatin1String("png"), QString::fromLatin1(png.toBase64()));
        }
        underlay.insert(QLatin1String("kept"), shadow.UnderlayKept());
        canvas.insert(QLatin1String("underlay"), underlay);
    }
    root.insert(QLatin1String("canvas"), canvas);

    QJsonArray runs;
    for (const ShadowRun& r : shadow.Runs()) {
        QJsonObject run;
        run.insert(QLatin1String("firstRadius"), r.run.firstRadius);
        run.insert(QLatin1String("secondRadius"), r.run.secondRadius);
        run.insert(QLatin1String("innerOffset"), static_cast<double>(r.run.innerOffset));
        // Widening a float to double is exact, which the step test in ReadRun relies on.
        run.insert(QLatin1String("angleStep"), static_cast<double>(r.run.angleStep));
        run.insert(QLatin1String("penMode"), r.run.penMode);
        run.insert(QLatin1String("penColor"), r.run.penColor);
        run.insert(QLatin1String("clip"), Pair(r.clip.width(), r.clip.height()));
        run.insert(QLatin1String("hidden"), r.hidden);
        QJsonArray turns;
        // Turns are bare arrays to keep the file small, so Read knows the numbers by position
        // alone: turn, centre x, centre y, width.
        for (const ShadowTurn& t : r.turns)
            turns.append(QJsonArray{t.turn, t.centreX, t.centreY, t.width});
        run.insert(QLatin1String("turns"), turns);
        runs.append(run);
    }
    root.insert(QLatin1String("runs"), runs);

    const DrawingSettings& s = document.settings;
    QJsonObject settings;
    settings.insert(QLatin1String("graphicLevelBar"), s.graphicLevelBar);
    settings.insert(QLatin1String("firstRadius"), s.firstRadius);
    settings.insert(QLatin1String("secondRadius"), s.secondRadius);
    settings.insert(QLatin1String("innerOffset"), s.innerOffset);
    settings.insert(QLatin1String("penWidth"), s.penWidthText);
    settings.insert(QLatin1String("penColor"), s.penColor);
    settings.insert(QLatin1String("backgroundColor"), s.backgroundColor);
    settings.insert(QLatin1String("centre"), Pair(s.centerX, s.centerY));
    settings.insert(QLatin1String("scaleMode"), s.scaleMode);
    root.insert(QLatin1String("settings"), settings);

    // The name is written only on request; Read accepts documents with or without this block.
    if (options.withFileName) {
        QJsonObject name;
        name.insert(QLatin1String("fileName"), document.fileName);
        name.insert(QLatin1String("hasFileName"), document.hasFileName);
        root.insert(QLatin1String("recovery"), name);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<DrawingDocument> Read(const QByteArray& bytes, QString* error, const ReadOptions& options)
{
    Fields f;
    // Gives the caller the full sentence and, apart from it, the bare reason; either pointer may
    // be null.
    auto refuse = [&]() -> std::optional<DrawingDocument> {
        if (error)
            *error = Sentence(options.name, f);
        if (options.reason)
            *options.reason = f.Error();
        return std::nullopt;
    };
    if (bytes.size() > kMaxFileBytes) {
        f.Fail(tr("the file is too large"), Refusal::TooLarge);
        return refuse();
    }
    if (!FewEnoughValues(bytes)) {
        f.Fail(tr("it holds more values than a drawing within the limits can"));
        return refuse();
    }
    QJsonParseError parse{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &parse);
    // Cut short: it names this format, and the text stops before the document does.
    if (parse.error != QJsonParseError::NoError && parse.offset >= bytes.trimmed().size()
        && bytes.contains('"' + FormatName().toLatin1() + '"')) {
        f.Fail(tr("it ends early"));
        return refuse();
    }
    // After a failed parse this object is empty, so the format test below can ask it without harm.
    const QJsonObject root = json.object();
    if (parse.error != QJsonParseError::NoError || !json.isObject()
        || root.value(QLatin1String("format")).toString() != FormatName()) {
        f.Fail(tr("not a drawing document"), Refusal::NotADrawing);
        return refuse();
    }
    // A later version is refused before any other field is read, as its fields may follow other
    // rules. A version that is no valid number gives 1 here and remains a damaged document.
    if (f.Integer(root.value(QLatin1String("version")), 1, 1 << 30, "the version") > kVersion) {
        f.Fail(tr("made by a later version"), Refusal::LaterVersion);
        return refuse();
    }

    const QJsonObject canvas = f.Object(root.value(QLatin1String("canvas")), "the canvas");
    const QSize size = f.Size(canvas.value(QLatin1String("size")), int(PictureFile::kMaxSide),
                              int(PictureFile::kMaxSide), "the canvas size");
    // Each side can be within its limit while the product is not, so the area is tested too, once
    // both sides are known to be good.
    if (!f.Failed() && !PictureFile::SizeAllowed(size.width(), size.height()))
        f.Fail(tr("the canvas %1 × %2 has more than %3 pixels")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(PictureFile::kMaxPixels));
    const auto background = static_cast<OleColor>(
        f.Integer(canvas.value(QLatin1String("background")), 0, 0xFFFFFF, "the canvas's background colour"));
    QImage underlay;
    bool kept = false;
    // The picture is measured against the canvas, so the size must have passed; this also avoids
    // starting the decoder for a document already refused.
    if (canvas.contains(QLatin1String("underlay")) && !f.Failed()) {
        const QJsonObject u = f.Object(canvas.value(QLatin1String("underlay")), "the picture");
        kept = f.Boolean(u.value(QLatin1String("kept")), "whether Clear keeps the picture");
        QByteArray png;
        // If both forms are present, the file is used and the embedded text is ignored.
        if (u.contains(QLatin1String("file"))) {
            png = ReadUnderlayFile(f.Text(u.value(QLatin1String("file")), 255, "the picture's file"), options.folder, f);
        } else {
            const QString text = f.Text(u.value(QLatin1String("png")), kMaxFileBytes, "the picture");
            // Characters outside the alphabet end the decoding with an error instead of being
            // skipped, so garbled text is refused here.
            const QByteArray::FromBase64Result decoded
                = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                f.Fail(tr("its picture is not base64 text"));
            png = *decoded;
        }
        if (!f.Failed())
            underlay = ReadUnderlay(png, size, f, options.decoderOutOfTime);
    }

    std::vector<ShadowRun> runs;
    const QJsonArray runList = f.Array(root.value(QLatin1String("runs")), kMaxRuns, "the runs");
    qint64 turnsLeft = kMaxTurns;
    qint64 pointsLeft = kMaxPoints;
    runs.reserve(static_cast<size_t>(runList.size()));
    for (const QJsonValue& r : runList) {
        if (f.Failed())
            break;
        runs.push_back(ReadRun(r, size, turnsLeft, pointsLeft, f));
    }
    // Runs can keep within the turn and point limits and still be costly through wide pens and
    // many clips, so the total is weighed as well.
    if (!f.Failed() && RebuildWork(runs, size) > MaxRebuildWork())
        f.Fail(tr("the runs are more work to rebuild than a person could have drawn"));

    DrawingDocument document;
    // The settings are read even after a failure: the readers return harmless defaults and the
    // first message stays, so one test below covers everything.
    document.settings = ReadSettings(root.value(QLatin1String("settings")), f);
    if (root.contains(QLatin1String("recovery"))) {
        const QJsonObject name = f.Object(root.value(QLatin1String("recovery")), "the recovered name");
        document.fileName = f.Text(name.value(QLatin1String("fileName")), 4096, "the file name");
        document.hasFileName = f.Boolean(name.value(QLatin1String("hasFileName")), "whether the file name was its own");
    }
    if (f.Failed())
        return refuse();
    // The parts are joined only now, when every limit has been checked.
    document.shadow = VectorShadow::FromParts(size, background, underlay, kept, std::move(runs));
    return document;
}

bool Save(const DrawingDocument& document, const QString& path, QString* error, const WriteOptions& options)
{
    // The whole text is built before the file is touched, so a picture that cannot be encoded
    // leaves the path as it was.
    const QByteArray bytes = Write(document, options);
    if (bytes.isEmpty()) {
        if (error)
            *error = tr("the picture could not be encoded");
        return false;
    }
    // A short write counts as failure, so success means that every byte was accepted.
    return FileWrite::WriteWholeFile(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

std::optional<DrawingDocument> Load(const QString& path, QString* error, const ReadOptions& options)
{
    const QString shown = QDir::toNativeSeparators(path);
    auto refuse = [error](const QString& why) -> std::optional<DrawingDocument> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Only a regular file: a pipe or a device would block or never end.
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(tr("Cannot open %1: %2").arg(shown, qt_error_string(ENOENT)));
    if (!info.isFile())
        return refuse(tr("%1 is not a regular file.").arg(shown));
    ReadOptions named = options;
    // A name given by the caller comes first, for instance when the path is not the one the user
    // knows.
    if (named.name.isEmpty())
        named.name = info.fileName();
    if (info.size() > kMaxFileBytes)
        return refuse(tr("%1 is too large to be a Tesmar Gyrano drawing.").arg(named.name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(tr("Cannot open %1: %2").arg(shown, file.errorString()));
    // One byte beyond the limit is asked for, so a file that grew after the size test is refused
    // by Read as too large instead of being parsed as a cut text.
    return Read(file.read(kMaxFileBytes + 1), error, named);
}

QImage Rebuild(const DrawingDocument& document)
{
    // Only the shadow is drawn; the settings and the file name have no effect on the picture.
    return DrawingEdit::RebuiltCanvas(document.shadow);
}

} // namespace DocumentFile
