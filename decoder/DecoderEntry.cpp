// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "decoder/DecoderEntry.h"

#include "canvas/ForeignDecoder.h"
#include "decoder/MetafileReader.h"
#include "canvas/PictureBytes.h"

#include "canvas/PictureFile.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>

#include <csignal>

#include <iconv.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

using PictureBytes::refuse;
using PictureBytes::tr;

#if defined(__SANITIZE_ADDRESS__)
#define GYRANO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GYRANO_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

#if defined(__SANITIZE_THREAD__)
#define GYRANO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GYRANO_THREAD_SANITIZER 1
#endif
#endif

// The sanitizers make our own code several times slower.
#if defined(GYRANO_ADDRESS_SANITIZER)
constexpr int kCpuScale = 3;
#elif defined(GYRANO_THREAD_SANITIZER)
constexpr int kCpuScale = 10;
#else
constexpr int kCpuScale = 1;
#endif

// Only ever lowers: a limit the system already set tighter stays as it is.
bool setLimit(int resource, rlim_t soft, rlim_t hard)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0)
        return false;
    limit.rlim_max = qMin(hard, limit.rlim_max); // RLIM_INFINITY is the largest value
    limit.rlim_cur = qMin(soft, limit.rlim_max);
    return setrlimit(resource, &limit) == 0;
}

// A handler, not the default action: the first process of a PID namespace ignores
// signals it has no handler for.
void cpuSpent(int)
{
    _exit(DecoderEntry::kCpuSpentExit);
}

// The smallest GIF: one white pixel.
constexpr char kTinyGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                            ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";

// JPEG, GIF and PNG go through Qt's readers, after a size check on the header. The
// header is not the whole truth (a GIF's frame may be larger than its screen), so the
// decoded picture is checked again, here and in the program.
QImage readWithQt(QByteArrayView data, const char* format, QString* error, const DecoderEntry::PixelMemory& memory)
{
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QString name = QString::fromLatin1(format).toUpper();
    if (!reader.canRead())
        return refuse<QImage>(error, tr("The %1 data is not readable.").arg(name));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return refuse<QImage>(error, tr("The %1 picture's header is invalid or of an unsupported kind.").arg(name));
    if (!PictureFile::SizeAllowed(size.width(), size.height()))
        return refuse<QImage>(error,
                              tr("The picture is too large (%1 x %2 pixels).").arg(size.width()).arg(size.height()));
    // Qt's readers decode into an image of the right size and format that they are given.
    QImage image = memory ? memory(size) : QImage();
    if (!reader.read(&image) || image.isNull())
        return refuse<QImage>(error, tr("The %1 picture could not be decoded: %2").arg(name, reader.errorString()));
    if (!PictureFile::SizeAllowed(image.width(), image.height()))
        return refuse<QImage>(error,
                              tr("The picture is too large (%1 x %2 pixels).").arg(image.width()).arg(image.height()));
    const QImage flat = PictureBytes::flattenOntoWhite(image);
    if (flat.isNull())
        return refuse<QImage>(error,
                              tr("Not enough memory for a %1 x %2 picture.").arg(size.width()).arg(size.height()));
    return flat;
}

} // namespace

namespace DecoderEntry {

bool ApplyLimits()
{
    constexpr int cpuMs = ForeignDecoder::kCpuLimitMs * kCpuScale;
    struct sigaction action {
    };
    action.sa_handler = cpuSpent;
    sigemptyset(&action.sa_mask);
    bool ok = sigaction(SIGPROF, &action, nullptr) == 0 && sigaction(SIGXCPU, &action, nullptr) == 0;
    // The timer ends the process after this much CPU time; RLIMIT_CPU only counts whole
    // seconds, and at its hard limit the kernel kills whatever the process did to signals.
    itimerval cpu{};
    cpu.it_value.tv_sec = cpuMs / 1000;
    cpu.it_value.tv_usec = (cpuMs % 1000) * 1000;
    ok = setitimer(ITIMER_PROF, &cpu, nullptr) == 0 && ok;
    constexpr rlim_t cpuSeconds = (cpuMs + 999) / 1000;
    ok = setLimit(RLIMIT_CPU, cpuSeconds, cpuSeconds) && ok;
    ok = setLimit(RLIMIT_CORE, 0, 0) && ok;
#if !defined(GYRANO_ADDRESS_SANITIZER) && !defined(GYRANO_THREAD_SANITIZER)
    // The sanitizers reserve terabytes of shadow memory; under AddressSanitizer its own
    // allocation cap (set in the helper's options) stands in for this one.
    ok = setLimit(RLIMIT_AS, rlim_t(ForeignDecoder::kAddressSpaceBytes), rlim_t(ForeignDecoder::kAddressSpaceBytes))
         && ok;
#endif
    return ok;
}

void Prepare()
{
    PictureFile::PrepareDecoders();
    // Fontconfig and the font engine start on the first text drawn.
    QFontDatabase::families();
    QImage canvas(64, 32, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawText(canvas.rect(), QStringLiteral("Ag"));
    }
    // Each reader's plugin and library, loaded by one small picture of its kind.
    for (const char* format : {"png", "jpeg"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        canvas.save(&buffer, format);
        Decode(bytes, nullptr);
    }
    Decode(QByteArrayView(kTinyGif, sizeof kTinyGif - 1), nullptr);
    // iconv loads a converter module for a pair of character sets when asked for it and
    // unloads it with the last converter: these stay open, for the sets the EMF library uses.
    const char* const sets[] = {"UTF-8", "UTF-16LE", "UTF-32LE", "LATIN1"};
    for (const char* to : sets) {
        for (const char* from : sets)
            iconv_open(to, from);
    }
}

QImage Decode(QByteArrayView data, QString* error, const PixelMemory& memory)
{
    if (MetafileReader::looksLikeEmf(data))
        return MetafileReader::readEmf(data, error);
    if (MetafileReader::looksLikeWmf(data))
        return MetafileReader::readWmf(data, error);
    if (const char* format = PictureFile::QtFormat(data))
        return readWithQt(data, format, error, memory);
    if (error)
        *error = tr("The file is not a picture the decoder reads.");
    return QImage();
}

QByteArray Run(QByteArrayView data, QImage* picture, const PixelMemory& memory)
{
    QString error;
    *picture = Decode(data, &error, memory).convertToFormat(QImage::Format_RGB32);
    return ForeignDecoder::EncodeReplyHead(
        *picture, picture->isNull() && error.isEmpty() ? tr("The picture could not be read.") : error);
}

QByteArray Run(QByteArrayView data)
{
    QImage picture;
    QByteArray reply = Run(data, &picture);
    reply.append(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
    return reply;
}

QByteArray Refusal()
{
    return ForeignDecoder::EncodeReply(QImage(), tr("The picture decoder could not confine itself."));
}

} // namespace DecoderEntry
