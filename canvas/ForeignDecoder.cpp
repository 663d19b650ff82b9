// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/ForeignDecoder.h"

#include "canvas/MetafileFormat.h"
#include "canvas/PictureBytes.h"
#include "canvas/PictureFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <cstring>

using PictureBytes::refuse;
using PictureBytes::tr;

namespace {

// Reply: magic, kind, then width, height and packed RGB32 rows in the host's
// byte order, or the length and UTF-8 text of a refusal.
constexpr char kMagic[4] = {'T', 'G', 'D', 'R'};
constexpr quint32 kKindPicture = 1;
constexpr quint32 kKindRefusal = 2;
constexpr qsizetype kHeaderSize = 16;
constexpr qsizetype kMaxRefusalBytes = 4096;

QString& helperOverride()
{
    static QString path;
    return path;
}

void putU32(char* p, quint32 v)
{
    qToLittleEndian(v, p);
}
quint32 getU32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

QImage fail(QString* error, ForeignDecoder::Outcome* outcome, const QString& why)
{
    if (outcome)
        *outcome = ForeignDecoder::Outcome::Failed;
    return refuse<QImage>(error, why);
}

qint64 maxPixels(ForeignDecoder::Kind kind)
{
    return kind == ForeignDecoder::Kind::Metafile ? MetafileReader::kMaxMetafilePixels : PictureFile::kMaxPixels;
}

qint64 maxSide(ForeignDecoder::Kind kind)
{
    return kind == ForeignDecoder::Kind::Metafile ? PictureFile::kMaxMetafileSide : PictureFile::kMaxSide;
}

// Largest reply a sound helper can send: the biggest picture allowed.
qint64 maxReplyBytes(ForeignDecoder::Kind kind)
{
    return kHeaderSize + maxPixels(kind) * 4;
}

} // namespace

namespace ForeignDecoder {

QString HelperPath()
{
    if (!helperOverride().isEmpty())
        return helperOverride();
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kHelperName);
}

void SetHelperPath(const QString& path)
{
    helperOverride() = path;
}

QByteArray EncodeReply(const QImage& image, const QString& error)
{
    QByteArray reply(kHeaderSize, '\0');
    std::memcpy(reply.data(), kMagic, sizeof kMagic);
    if (image.isNull()) {
        const QByteArray text = error.toUtf8().left(kMaxRefusalBytes);
        putU32(reply.data() + 4, kKindRefusal);
        putU32(reply.data() + 8, quint32(text.size()));
        return reply + text;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    putU32(reply.data() + 4, kKindPicture);
    putU32(reply.data() + 8, quint32(rgb.width()));
    putU32(reply.data() + 12, quint32(rgb.height()));
    const qsizetype row = qsizetype(rgb.width()) * 4;
    reply.reserve(kHeaderSize + row * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        reply.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), row);
    return reply;
}

QImage ParseReply(QByteArrayView reply, QString* error, Outcome* outcome, Kind kind)
{
    if (reply.size() < kHeaderSize || std::memcmp(reply.data(), kMagic, sizeof kMagic) != 0)
        return fail(error, outcome, tr("The picture decoder gave no answer."));
    const char* p = reply.data();
    const quint32 type = getU32(p + 4);
    if (type == kKindRefusal) {
        const qint64 length = getU32(p + 8);
        if (length > kMaxRefusalBytes || length != reply.size() - kHeaderSize)
            return fail(error, outcome, tr("The picture decoder gave a damaged answer."));
        if (outcome)
            *outcome = Outcome::Refused;
        return refuse<QImage>(error, QString::fromUtf8(p + kHeaderSize, qsizetype(length)));
    }
    const qint64 width = getU32(p + 8);
    const qint64 height = getU32(p + 12);
    if (type != kKindPicture || !PictureFile::SizeAllowed(width, height) || width > maxSide(kind)
        || height > maxSide(kind) || width * height > maxPixels(kind)
        || reply.size() - kHeaderSize != width * height * 4)
        return fail(error, outcome, tr("The picture decoder gave a damaged answer."));
    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        return fail(error, outcome, tr("Not enough memory for a %1 x %2 picture.").arg(width).arg(height));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), p + kHeaderSize + width * 4 * y, size_t(width) * 4);
    if (outcome)
        *outcome = Outcome::Decoded;
    return image;
}

QImage Decode(QByteArrayView data, QString* error, Outcome* outcome, Kind kind)
{
    if (data.size() > kMaxInputBytes)
        return fail(error, outcome, tr("The file is too large for the picture decoder."));
    const QString program = HelperPath();
    if (!QFileInfo(program).isExecutable())
        return fail(error, outcome, tr("The picture decoder %1 is missing.").arg(program));
    QProcess helper;
    helper.setProgram(program);
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start(QIODevice::ReadWrite);
    const QDeadlineTimer deadline(kWallTimeoutMs);
    if (!helper.waitForStarted(int(deadline.remainingTime())))
        return fail(error, outcome, tr("The picture decoder could not start: %1").arg(helper.errorString()));
    helper.write(data.data(), data.size());
    helper.closeWriteChannel();

    const qint64 limit = maxReplyBytes(kind);
    QByteArray reply;
    for (;;) {
        reply += helper.readAllStandardOutput();
        if (reply.size() > limit) {
            helper.kill();
            helper.waitForFinished();
            return fail(error, outcome, tr("The picture decoder gave a damaged answer."));
        }
        if (helper.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            helper.kill();
            helper.waitForFinished();
            return fail(error, outcome, tr("The picture decoder took too long and was stopped."));
        }
        // The helper closes its output by exiting; either wait ends the turn.
        if (!helper.waitForReadyRead(int(deadline.remainingTime())) && helper.state() != QProcess::NotRunning)
            helper.waitForFinished(int(deadline.remainingTime()));
    }
    reply += helper.readAllStandardOutput();
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return fail(error, outcome, tr("The picture decoder stopped without an answer."));
    return ParseReply(reply, error, outcome, kind);
}

} // namespace ForeignDecoder
