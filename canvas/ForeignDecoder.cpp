// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/ForeignDecoder.h"

#include "canvas/MetafileFormat.h"
#include "canvas/PictureBytes.h"
#include "canvas/PictureFile.h"

#include <QBuffer>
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
// Characters of a helper's reason shown to the user; a decoder's own reasons are shorter.
constexpr qsizetype kMaxReasonChars = 200;

QString& helperOverride()
{
    static QString path;
    return path;
}

int& wallTimeoutOverride()
{
    static int ms = 0;
    return ms;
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

// Bidirectional embeddings, overrides and isolates reorder the text around them.
bool reordersText(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A helper's reason as the user may see it: one line, bounded, with nothing that
// changes how the rest reads. It comes from a process that may be hostile.
QString shownReason(const QByteArray& text)
{
    QString shown;
    const QList<uint> characters = QString::fromUtf8(text).toUcs4();
    for (const uint c : characters) {
        if (shown.size() >= kMaxReasonChars) {
            shown += QChar(0x2026);
            break;
        }
        if (QChar::category(c) == QChar::Other_Control || reordersText(c))
            continue;
        shown += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    }
    return shown;
}

qint64 maxPixels(ForeignDecoder::Kind kind)
{
    return kind == ForeignDecoder::Kind::Metafile ? MetafileReader::kMaxMetafilePixels : PictureFile::kMaxPixels;
}

qint64 maxSide(ForeignDecoder::Kind kind)
{
    return kind == ForeignDecoder::Kind::Metafile ? PictureFile::kMaxMetafileSide : PictureFile::kMaxSide;
}

// Takes a reply in pieces as they arrive, straight into the picture or the refusal's
// text: a large picture is neither gathered nor copied again.
class ReplyReader
{
public:
    explicit ReplyReader(ForeignDecoder::Kind kind)
        : m_kind(kind)
    {}

    // Reads what the device holds now; false once the reply cannot be sound.
    bool Take(QIODevice& device)
    {
        while (!m_damaged) {
            char* into = nullptr;
            qint64 wanted = 0;
            if (m_headGot < kHeaderSize) {
                into = m_head + m_headGot;
                wanted = kHeaderSize - m_headGot;
            } else if (m_got < m_bodySize) {
                into = m_body + m_got;
                wanted = m_bodySize - m_got;
            } else {
                char extra;
                m_damaged = device.read(&extra, 1) > 0; // more than it announced
                break;
            }
            const qint64 n = device.read(into, wanted);
            if (n <= 0)
                break;
            if (m_headGot < kHeaderSize) {
                m_headGot += n;
                if (m_headGot == kHeaderSize)
                    m_damaged = !StartBody();
            } else {
                m_got += n;
            }
        }
        return !m_damaged;
    }

    QImage Finish(QString* error, ForeignDecoder::Outcome* outcome)
    {
        if (!m_why.isEmpty())
            return fail(error, outcome, m_why);
        if (m_headGot < kHeaderSize || std::memcmp(m_head, kMagic, sizeof kMagic) != 0)
            return fail(error, outcome, tr("The picture decoder gave no answer."));
        if (m_damaged || m_got < m_bodySize)
            return fail(error, outcome, tr("The picture decoder gave a damaged answer."));
        if (m_refusal) {
            if (outcome)
                *outcome = ForeignDecoder::Outcome::Refused;
            return refuse<QImage>(error, shownReason(m_text));
        }
        if (outcome)
            *outcome = ForeignDecoder::Outcome::Decoded;
        return m_image;
    }

private:
    bool StartBody()
    {
        if (std::memcmp(m_head, kMagic, sizeof kMagic) != 0)
            return false;
        const quint32 type = getU32(m_head + 4);
        if (type == kKindRefusal) {
            const qint64 length = getU32(m_head + 8);
            if (length > kMaxRefusalBytes)
                return false;
            m_refusal = true;
            m_text.resize(length);
            m_body = m_text.data();
            m_bodySize = length;
            return true;
        }
        const qint64 width = getU32(m_head + 8);
        const qint64 height = getU32(m_head + 12);
        if (type != kKindPicture || !PictureFile::SizeAllowed(width, height) || width > maxSide(m_kind)
            || height > maxSide(m_kind) || width * height > maxPixels(m_kind))
            return false;
        m_image = QImage(int(width), int(height), QImage::Format_RGB32);
        if (m_image.isNull()) {
            m_why = tr("Not enough memory for a %1 x %2 picture.").arg(width).arg(height);
            return false;
        }
        // RGB32 rows of any width are whole 32-bit words: the rows lie end to end.
        m_body = reinterpret_cast<char*>(m_image.bits());
        m_bodySize = width * height * 4;
        return true;
    }

    ForeignDecoder::Kind m_kind;
    char m_head[kHeaderSize] = {};
    qint64 m_headGot = 0;
    char* m_body = nullptr;
    qint64 m_bodySize = 0;
    qint64 m_got = 0;
    bool m_refusal = false;
    bool m_damaged = false;
    QByteArray m_text;
    QImage m_image;
    QString m_why;
};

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

QByteArray EncodeReplyHead(const QImage& image, const QString& error)
{
    QByteArray reply(kHeaderSize, '\0');
    std::memcpy(reply.data(), kMagic, sizeof kMagic);
    if (image.isNull()) {
        const QByteArray text = error.toUtf8().left(kMaxRefusalBytes);
        putU32(reply.data() + 4, kKindRefusal);
        putU32(reply.data() + 8, quint32(text.size()));
        return reply + text;
    }
    putU32(reply.data() + 4, kKindPicture);
    putU32(reply.data() + 8, quint32(image.width()));
    putU32(reply.data() + 12, quint32(image.height()));
    return reply;
}

QByteArray EncodeReply(const QImage& image, const QString& error)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QByteArray reply = EncodeReplyHead(rgb, error);
    if (!rgb.isNull())
        reply.append(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes());
    return reply;
}

QImage ParseReply(QByteArrayView reply, QString* error, Outcome* outcome, Kind kind)
{
    QByteArray bytes = QByteArray::fromRawData(reply.data(), reply.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ReplyReader reader(kind);
    reader.Take(buffer);
    return reader.Finish(error, outcome);
}

int WallTimeoutMs()
{
    return wallTimeoutOverride() > 0 ? wallTimeoutOverride() : kWallTimeoutMs;
}

void SetWallTimeoutMs(int ms)
{
    wallTimeoutOverride() = ms;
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
    const QDeadlineTimer deadline(WallTimeoutMs());
    if (!helper.waitForStarted(int(deadline.remainingTime())))
        return fail(error, outcome, tr("The picture decoder could not start: %1").arg(helper.errorString()));
    helper.write(data.data(), data.size());
    helper.closeWriteChannel();

    ReplyReader reader(kind);
    for (;;) {
        if (!reader.Take(helper)) {
            helper.kill();
            helper.waitForFinished();
            return reader.Finish(error, outcome);
        }
        if (helper.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            helper.kill();
            helper.waitForFinished();
            fail(error, outcome, tr("The picture decoder took too long and was stopped."));
            if (outcome)
                *outcome = Outcome::TimedOut;
            return QImage();
        }
        // The helper closes its output by exiting; either wait ends the turn.
        if (!helper.waitForReadyRead(int(deadline.remainingTime())) && helper.state() != QProcess::NotRunning)
            helper.waitForFinished(int(deadline.remainingTime()));
    }
    reader.Take(helper);
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return fail(error, outcome, tr("The picture decoder stopped without an answer."));
    return reader.Finish(error, outcome);
}

} // namespace ForeignDecoder
