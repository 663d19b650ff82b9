// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The picture-decoding helper: a picture on standard input, the reply on
// standard output. It is started by the program for one picture and ends.
#include "decoder/DecoderEntry.h"
#include "canvas/ForeignDecoder.h"
#include "decoder/Confinement.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a runaway allocation fails as it would under RLIMIT_AS.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=2048:detect_leaks=0";
}
#endif

namespace {

bool readAll(int fd, QByteArray* data, qint64 limit)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data->append(buffer, qsizetype(n));
        if (data->size() > limit)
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
    // Fewer turns through a larger pipe for a large picture; the system may refuse it.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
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
    const QByteArray head = DecoderEntry::Run(data, &picture);
    data.clear();
    const QByteArray rows
        = QByteArray::fromRawData(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
    return writeAll(STDOUT_FILENO, head) && writeAll(STDOUT_FILENO, rows) ? 0 : 5;
}
