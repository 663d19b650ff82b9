// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Without libFuzzer a target runs once over every file under the folders given:
// the test pictures and every input that ever crashed or hung.
#include "fuzz/FuzzSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#ifdef GYRANO_SEEDS_ISOLATED
#include "decoder/DecoderEntry.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// A fault inside the libraries ends the child by its signal, as it ends the helper;
// what the sanitizers find in our code still fails the run.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:allocator_may_return_null=1:"
           "max_allocation_size_mb=2048:detect_leaks=0";
}
#elif defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0";
}
#endif
#endif

namespace {

QStringList seedFiles(int argc, char** argv)
{
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << path;
        }
    }
    files.sort();
    return files;
}

// True when the input was handled.
bool runOne(const QByteArray& data)
{
#ifdef GYRANO_SEEDS_ISOLATED
    // Under the helper's own limits, in a child as the helper is: a fault inside the
    // libraries or a limit may end it by a signal; it must never fail otherwise. The wall
    // clock only guards against a child that hangs: its CPU limit stops one that spins, and
    // on a loaded machine or under a sanitizer that CPU time stretches over far more wall time.
    constexpr int kWallMs = 120000;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        DecoderEntry::ApplyLimits();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
        _exit(0);
    }
    const QDeadlineTimer deadline(kWallMs);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            std::fprintf(stderr, "  not contained within %d ms\n", kWallMs);
            return false;
        }
        QThread::msleep(5);
    }
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "  ended by signal %d\n", WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == DecoderEntry::kCpuSpentExit)
        std::fprintf(stderr, "  stopped on CPU time\n");
    return WIFSIGNALED(status)
           || (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == DecoderEntry::kCpuSpentExit));
#else
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())) == 0;
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    LLVMFuzzerInitialize(&argc, &argv);
    const QStringList files = seedFiles(argc, argv);
    int failed = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            ++failed;
            continue;
        }
        std::fprintf(stderr, "%s\n", qPrintable(path));
        if (!runOne(file.readAll()))
            ++failed;
    }
    std::printf("%lld inputs, %d failed\n", qint64(files.size()), failed);
    return files.isEmpty() || failed ? 1 : 0;
}
