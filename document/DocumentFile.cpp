// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/DocumentFile.h"

#include "canvas/FileWrite.h"
#include "canvas/ForeignDecoder.h"
#include "canvas/PictureFile.h"
#include "export/VectorExport.h"
#include "core/CurveGeometry.h"
#include "platform/Logging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>

namespace DocumentFile {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("DocumentFile", text);
}

// The steps a run can take: graphic levels 1 to 16, pixels or pen.
bool StepAllowed(float step, bool penMode)
{
    for (int level = 1; level <= 16; ++level)
        if (CurveAngleStep(static_cast<float>(level), penMode ? kPenDivisor : kPixelDivisor) == step)
            return true;
    return false;
}

QJsonArray Pair(int a, int b)
{
    return QJsonArray{a, b};
}

// Reads fields one by one; the first failure is kept and every later read fails too.
class Fields
{
public:
    bool Failed() const { return !m_error.isEmpty(); }
    const QString& Error() const { return m_error; }
    void Fail(const QString& what)
    {
        if (m_error.isEmpty())
            m_error = what;
    }

    // An integer within [low, high], written as a JSON number without a fraction.
    qint64 Integer(const QJsonValue& v, qint64 low, qint64 high, const char* name)
    {
        const double d = v.toDouble(std::nan(""));
        if (Failed() || !v.isDouble() || !std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(low)
            || d > static_cast<double>(high)) {
            Fail(Tr("%1 is missing or out of range").arg(QLatin1String(name)));
            return low;
        }
        return static_cast<qint64>(d);
    }
    QJsonObject Object(const QJsonValue& v, const char* name)
    {
        if (!v.isObject())
            Fail(Tr("%1 is not an object").arg(QLatin1String(name)));
        return v.toObject();
    }
    QJsonArray Array(const QJsonValue& v, qint64 maxSize, const char* name)
    {
        if (!v.isArray() || v.toArray().size() > maxSize)
            Fail(Tr("%1 is not a list within its limit").arg(QLatin1String(name)));
        return Failed() ? QJsonArray() : v.toArray();
    }
    bool Boolean(const QJsonValue& v, const char* name)
    {
        if (!v.isBool())
            Fail(Tr("%1 is not true or false").arg(QLatin1String(name)));
        return v.toBool();
    }
    QString Text(const QJsonValue& v, qsizetype maxLength, const char* name)
    {
        if (!v.isString() || v.toString().size() > maxLength)
            Fail(Tr("%1 is not a text within its limit").arg(QLatin1String(name)));
        return v.toString();
    }
    QSize Size(const QJsonValue& v, int maxWidth, int maxHeight, const char* name)
    {
        const QJsonArray a = Array(v, 2, name);
        if (a.size() != 2)
            Fail(Tr("%1 is not a width and a height").arg(QLatin1String(name)));
        const auto w = static_cast<int>(Integer(a.at(0), 1, maxWidth, name));
        const auto h = static_cast<int>(Integer(a.at(1), 1, maxHeight, name));
        return QSize(w, h);
    }

private:
    QString m_error;
};

// The values a document within the limits can hold at most: a run's dozen fields and a
// turn's four numbers, and a few more at the top. More means more than the limits allow.
constexpr qint64 kMaxValues = kMaxRuns * 20 + kMaxTurns * 5 + 100;

// Counts the separators outside strings without parsing, so that a file of millions of
// values is refused before the parser builds them.
bool FewEnoughValues(const QByteArray& bytes)
{
    qint64 separators = 0;
    bool inString = false;
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const char c = bytes[i];
        if (inString) {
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
    return true;
}

QImage ReadUnderlay(const QByteArray& png, const QSize& canvas, Fields& f, bool* outOfTime)
{
    static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
    if (!png.startsWith(kPngSignature)) {
        f.Fail(Tr("the picture cannot be read"));
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    // The limits of every picture, and no larger than the canvas it lies on.
    if (!PictureFile::SizeAllowed(size.width(), size.height()) || size.width() > canvas.width()
        || size.height() > canvas.height()) {
        f.Fail(Tr("the picture is over its limits"));
        return QImage();
    }
    // A document may come from anyone: its picture is decoded in the confined helper,
    // as a loaded PNG is; only the header's size is read here.
    QString why;
    ForeignDecoder::Outcome outcome = ForeignDecoder::Outcome::Failed;
    const QImage image = ForeignDecoder::Decode(png, &why, &outcome, ForeignDecoder::Kind::Raster);
    if (outOfTime)
        *outOfTime = outcome == ForeignDecoder::Outcome::TimedOut;
    if (image.isNull() || image.size() != size) {
        if (!why.isEmpty())
            qCWarning(lcDocument) << "The picture in a document cannot be decoded:" << why;
        f.Fail(Tr("the picture in it could not be decoded"));
        return QImage();
    }
    return image;
}

// A plain name in the folder the reader allows, never a path that leads elsewhere.
QByteArray ReadUnderlayFile(const QString& name, const QString& folder, Fields& f)
{
    if (f.Failed() || folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/'))
        || name.startsWith(QLatin1Char('.'))) {
        f.Fail(Tr("the picture's file is not allowed here"));
        return QByteArray();
    }
    QFile file(folder + QLatin1Char('/') + name);
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly)) {
        f.Fail(Tr("the picture's file cannot be read"));
        return QByteArray();
    }
    return file.read(kMaxFileBytes);
}

ShadowRun ReadRun(const QJsonValue& value, const QSize& canvas, qint64& turnsLeft, qint64& pointsLeft, Fields& f)
{
    ShadowRun r;
    const QJsonObject o = f.Object(value, "run");
    RunRecord& run = r.run;
    run.firstRadius = static_cast<int16_t>(f.Integer(o.value(QLatin1String("firstRadius")), 1, 150, "firstRadius"));
    run.secondRadius = static_cast<int16_t>(f.Integer(o.value(QLatin1String("secondRadius")), -80, 80, "secondRadius"));
    run.innerOffset = static_cast<float>(f.Integer(o.value(QLatin1String("innerOffset")), 0, 30, "innerOffset"));
    run.penMode = f.Boolean(o.value(QLatin1String("penMode")), "penMode");
    run.penColor = static_cast<OleColor>(f.Integer(o.value(QLatin1String("penColor")), 0, 0xFFFFFF, "penColor"));
    const QJsonValue step = o.value(QLatin1String("angleStep"));
    run.angleStep = static_cast<float>(step.toDouble());
    if (!step.isDouble() || static_cast<double>(run.angleStep) != step.toDouble()
        || !StepAllowed(run.angleStep, run.penMode))
        f.Fail(Tr("angleStep is not a step of a run"));
    if (run.secondRadius == 0)
        f.Fail(Tr("secondRadius is 0"));
    r.clip = f.Size(o.value(QLatin1String("clip")), canvas.width(), canvas.height(), "clip");
    if (f.Failed())
        return r;

    const auto lastTurn = static_cast<int16_t>(CurveTurnCount(run.firstRadius, run.secondRadius));
    const qint64 pointsPerTurn = CurvePointsPerTurn(run.angleStep);
    const QJsonArray turns = f.Array(o.value(QLatin1String("turns")), turnsLeft, "turns");
    turnsLeft -= turns.size();
    if (turns.size() * pointsPerTurn > pointsLeft)
        f.Fail(Tr("the runs draw too many points"));
    pointsLeft -= turns.size() * pointsPerTurn;
    r.turns.reserve(static_cast<size_t>(turns.size()));
    for (const QJsonValue& t : turns) {
        if (f.Failed())
            break;
        const QJsonArray a = f.Array(t, 4, "turn");
        if (a.size() != 4)
            f.Fail(Tr("a turn is not four numbers"));
        ShadowTurn turn;
        turn.turn = static_cast<int16_t>(f.Integer(a.at(0), 1, lastTurn, "turn"));
        turn.centreX = static_cast<int32_t>(f.Integer(a.at(1), -kMaxCentre, kMaxCentre, "centre"));
        turn.centreY = static_cast<int32_t>(f.Integer(a.at(2), -kMaxCentre, kMaxCentre, "centre"));
        turn.width = static_cast<int16_t>(f.Integer(a.at(3), 1, kMaxPenWidth, "width"));
        r.turns.push_back(turn);
    }
    if (r.turns.empty())
        f.Fail(Tr("a run without turns"));
    return r;
}

DrawingSettings ReadSettings(const QJsonValue& value, Fields& f)
{
    DrawingSettings s;
    const QJsonObject o = f.Object(value, "settings");
    s.graphicLevelBar
        = static_cast<int16_t>(f.Integer(o.value(QLatin1String("graphicLevelBar")), 1, 16, "graphicLevelBar"));
    s.firstRadius = static_cast<int16_t>(f.Integer(o.value(QLatin1String("firstRadius")), 1, 150, "firstRadius"));
    s.secondRadius = static_cast<int16_t>(f.Integer(o.value(QLatin1String("secondRadius")), -80, 80, "secondRadius"));
    s.innerOffset = static_cast<int16_t>(f.Integer(o.value(QLatin1String("innerOffset")), 0, 30, "innerOffset"));
    s.penWidthText = f.Text(o.value(QLatin1String("penWidth")), 16, "penWidth");
    s.penColor = static_cast<OleColor>(f.Integer(o.value(QLatin1String("penColor")), 0, 0xFFFFFF, "penColor"));
    s.backgroundColor
        = static_cast<OleColor>(f.Integer(o.value(QLatin1String("backgroundColor")), 0, 0xFFFFFF, "backgroundColor"));
    const QJsonArray centre = f.Array(o.value(QLatin1String("centre")), 2, "centre");
    s.centerX = static_cast<int32_t>(f.Integer(centre.at(0), -kMaxCentre, kMaxCentre, "centre"));
    s.centerY = static_cast<int32_t>(f.Integer(centre.at(1), -kMaxCentre, kMaxCentre, "centre"));
    s.scaleMode = static_cast<int16_t>(f.Integer(o.value(QLatin1String("scaleMode")), 0, 7, "scaleMode"));
    return s;
}

} // namespace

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
    if (fast)
        writer.setCompression(1);
    if (!writer.write(underlay)) {
        qCWarning(lcDocument) << "The picture cannot be encoded as PNG:" << writer.errorString();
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
    if (!shadow.Underlay().isNull()) {
        QJsonObject underlay;
        if (!options.underlayFile.isEmpty()) {
            underlay.insert(QLatin1String("file"), options.underlayFile);
        } else {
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
        run.insert(QLatin1String("angleStep"), static_cast<double>(r.run.angleStep));
        run.insert(QLatin1String("penMode"), r.run.penMode);
        run.insert(QLatin1String("penColor"), r.run.penColor);
        run.insert(QLatin1String("clip"), Pair(r.clip.width(), r.clip.height()));
        QJsonArray turns;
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
    auto refuse = [&]() -> std::optional<DrawingDocument> {
        if (error)
            *error = f.Error();
        return std::nullopt;
    };
    if (bytes.size() > kMaxFileBytes) {
        f.Fail(Tr("the file is too large"));
        return refuse();
    }
    if (!FewEnoughValues(bytes)) {
        f.Fail(Tr("the document holds more than its limits allow"));
        return refuse();
    }
    QJsonParseError parse{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError && parse.offset >= bytes.trimmed().size()) {
        f.Fail(Tr("it ends early"));
        return refuse();
    }
    if (parse.error != QJsonParseError::NoError || !json.isObject()) {
        f.Fail(Tr("not a drawing document"));
        return refuse();
    }
    const QJsonObject root = json.object();
    if (root.value(QLatin1String("format")).toString() != FormatName()) {
        f.Fail(Tr("not a drawing document"));
        return refuse();
    }
    if (f.Integer(root.value(QLatin1String("version")), 1, 1 << 30, "version") > kVersion)
        f.Fail(Tr("made by a later version"));

    const QJsonObject canvas = f.Object(root.value(QLatin1String("canvas")), "canvas");
    const QSize size
        = f.Size(canvas.value(QLatin1String("size")), int(PictureFile::kMaxSide), int(PictureFile::kMaxSide), "size");
    if (!f.Failed() && !PictureFile::SizeAllowed(size.width(), size.height()))
        f.Fail(Tr("the canvas is over its limits"));
    const auto background
        = static_cast<OleColor>(f.Integer(canvas.value(QLatin1String("background")), 0, 0xFFFFFF, "background"));
    QImage underlay;
    bool kept = false;
    if (canvas.contains(QLatin1String("underlay")) && !f.Failed()) {
        const QJsonObject u = f.Object(canvas.value(QLatin1String("underlay")), "underlay");
        kept = f.Boolean(u.value(QLatin1String("kept")), "kept");
        QByteArray png;
        if (u.contains(QLatin1String("file"))) {
            png = ReadUnderlayFile(f.Text(u.value(QLatin1String("file")), 255, "file"), options.folder, f);
        } else {
            const QString text = f.Text(u.value(QLatin1String("png")), kMaxFileBytes, "png");
            const QByteArray::FromBase64Result decoded
                = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                f.Fail(Tr("the picture is not base64"));
            png = *decoded;
        }
        if (!f.Failed())
            underlay = ReadUnderlay(png, size, f, options.decoderOutOfTime);
    }

    std::vector<ShadowRun> runs;
    const QJsonArray runList = f.Array(root.value(QLatin1String("runs")), kMaxRuns, "runs");
    qint64 turnsLeft = kMaxTurns;
    qint64 pointsLeft = kMaxPoints;
    runs.reserve(static_cast<size_t>(runList.size()));
    for (const QJsonValue& r : runList) {
        if (f.Failed())
            break;
        runs.push_back(ReadRun(r, size, turnsLeft, pointsLeft, f));
    }

    DrawingDocument document;
    document.settings = ReadSettings(root.value(QLatin1String("settings")), f);
    if (root.contains(QLatin1String("recovery"))) {
        const QJsonObject name = f.Object(root.value(QLatin1String("recovery")), "recovery");
        document.fileName = f.Text(name.value(QLatin1String("fileName")), 4096, "fileName");
        document.hasFileName = f.Boolean(name.value(QLatin1String("hasFileName")), "hasFileName");
    }
    if (f.Failed())
        return refuse();
    document.shadow = VectorShadow::FromParts(size, background, underlay, kept, std::move(runs));
    return document;
}

bool Save(const DrawingDocument& document, const QString& path, QString* error, const WriteOptions& options)
{
    const QByteArray bytes = Write(document, options);
    if (bytes.isEmpty()) {
        if (error)
            *error = Tr("the picture could not be encoded");
        return false;
    }
    return FileWrite::WriteWholeFile(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

std::optional<DrawingDocument> Load(const QString& path, QString* error, const ReadOptions& options)
{
    // Only a regular file: a pipe or a device would block or never end.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileBytes) {
        if (error)
            *error = Tr("not a drawing document within the limits");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return Read(file.read(kMaxFileBytes + 1), error, options);
}

QImage Rebuild(const DrawingDocument& document)
{
    return VectorExport::Render(document.shadow, 1, false);
}

} // namespace DocumentFile
