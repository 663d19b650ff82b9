// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The picture-decoding helper: a picture on standard input, the reply on
// standard output, its pixels in the memory the program gave. It is started by the
// program for one picture, sets itself up and confines itself, waits for the
// picture, and ends.
#include "decoder/DecoderEntry.h"
#include "canvas/ForeignDecoder.h"
#include "decoder/Confinement.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cerrno>
#include <cstdlib>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a runaway allocation fails as it would under RLIMIT_AS.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=2048:detect_leaks=0";
}
#endif

namespace {

// Straight into the buffer, in pieces as large as the pipe holds.
bool readAll(int fd, QByteArray* data, qint64 limit)
{
    constexpr qsizetype kPiece = 1 << 20;
    qsizetype used = 0;
    for (;;) {
        if (data->size() - used < kPiece)
            data->resize(qsizetype(qMin<qint64>(qMax<qint64>(2 * data->size(), kPiece), limit + 1)));
        const ssize_t n = read(fd, data->data() + used, size_t(data->size() - used));
        if (n == 0) {
            data->resize(used);
            return true;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        used += n;
        if (used > limit)
            return false;
    }
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The start of the program's memory for the pixels, mapped for size bytes; nullptr
// where the program gave none or it is too small. Its size was checked on entry.
uchar* mapPixels(qint64 size)
{
    const int fd = Confinement::PixelMemory();
    if (fd < 0 || size <= 0 || size > ForeignDecoder::kPixelBytes)
        return nullptr;
    void* into = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return into == MAP_FAILED ? nullptr : static_cast<uchar*>(into);
}

// A picture of this size decoded straight into the program's memory: no copy of it
// here, none in the program.
uchar* g_decodedInto = nullptr;

QImage inProgramMemory(QSize size)
{
    uchar* into = mapPixels(qint64(size.width()) * size.height() * 4);
    g_decodedInto = into;
    if (into && !writeAll(STDOUT_FILENO, ForeignDecoder::EncodeComing(size)))
        into = nullptr;
    return into ? QImage(into, size.width(), size.height(), qsizetype(size.width()) * 4, QImage::Format_RGB32)
                : QImage();
}

// The rows into the program's memory, end to end from its start, unless they are there.
bool placePixels(const QImage& picture)
{
    if (g_decodedInto && picture.constBits() == g_decodedInto)
        return true;
    const qint64 size = picture.sizeInBytes();
    uchar* into = mapPixels(size);
    if (!into)
        return false;
    std::memcpy(into, picture.constBits(), size_t(size));
    return true;
}

// Nothing of the program's session reaches the libraries; text needs Qt's fonts, not a display.
void quietEnvironment()
{
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "QT_QPA_PLATFORMTHEME",
          "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "SESSION_MANAGER"})
        unsetenv(name);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace

int main(int argc, char* argv[])
{
    // Set-up: out of the program's reach first, then everything the decoders load.
    if (!Confinement::Enter() || !DecoderEntry::ApplyLimits())
        return writeAll(STDOUT_FILENO, DecoderEntry::Refusal()) ? 0 : 5;
    quietEnvironment();
    QGuiApplication app(argc, argv);
    DecoderEntry::Prepare();

    // Confinement: from here on the helper reads its input, writes its reply and reaches nothing else.
    if (!Confinement::Lock())
        return writeAll(STDOUT_FILENO, DecoderEntry::Refusal()) ? 0 : 5;

    // Decode.
    QByteArray data;
    if (!readAll(STDIN_FILENO, &data, ForeignDecoder::kMaxInputBytes))
        return 4;
    QImage picture;
    const QByteArray head = DecoderEntry::Run(data, &picture, inProgramMemory);
    if (!picture.isNull() && !placePixels(picture))
        _exit(5);
    // Nothing left to tidy up that the end of the process does not.
    _exit(writeAll(STDOUT_FILENO, head) ? 0 : 5);
}
