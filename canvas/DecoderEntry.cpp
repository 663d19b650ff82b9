// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/DecoderEntry.h"

#include "canvas/ForeignDecoder.h"
#include "canvas/MetafileReader.h"
#include "canvas/PictureBytes.h"

#include <cerrno>
#include <cstddef>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>

using PictureBytes::tr;

#if defined(__SANITIZE_ADDRESS__)
#define GYRANO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GYRANO_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// The sanitizers make our own code several times slower.
#if defined(GYRANO_ADDRESS_SANITIZER)
constexpr int kCpuScale = 3;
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

} // namespace

namespace DecoderEntry {

bool ApplyLimits()
{
    constexpr int cpuMs = ForeignDecoder::kCpuLimitMs * kCpuScale;
    // SIGPROF ends the process after this much CPU time; RLIMIT_CPU only counts whole seconds
    // and stays behind it as a second line.
    itimerval cpu{};
    cpu.it_value.tv_sec = cpuMs / 1000;
    cpu.it_value.tv_usec = (cpuMs % 1000) * 1000;
    bool ok = setitimer(ITIMER_PROF, &cpu, nullptr) == 0;
    constexpr rlim_t cpuSeconds = cpuMs / 1000 + 1;
    ok = setLimit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1) && ok;
    ok = setLimit(RLIMIT_CORE, 0, 0) && ok;
#if !defined(GYRANO_ADDRESS_SANITIZER)
    // AddressSanitizer reserves terabytes of shadow memory; there its own allocation cap
    // (set in the helper's options) stands in for this one.
    ok = setLimit(RLIMIT_AS, rlim_t(ForeignDecoder::kAddressSpaceBytes), rlim_t(ForeignDecoder::kAddressSpaceBytes))
         && ok;
#endif
    return ok;
}

bool ForbidEscapes()
{
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    constexpr quint32 kArch = AUDIT_ARCH_X86_64;
#else
    constexpr quint32 kArch = AUDIT_ARCH_AARCH64;
#endif
    // A list of what is refused, not of what is allowed: fonts, threads and memory
    // stay as the libraries need them.
    const int calls[]
        = { SYS_execve,
            SYS_execveat,
            SYS_socket,
            SYS_ptrace,
            SYS_process_vm_writev,
            SYS_process_vm_readv,
#if defined(SYS_fork)
            SYS_fork,
            SYS_vfork,
#endif
          };
    constexpr int kCount = int(sizeof calls / sizeof calls[0]);
    sock_filter program[3 + 2 * kCount + 2];
    int n = 0;
    program[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    program[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0);
    program[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    program[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    for (int call : calls) {
        program[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(call), 0, 1);
        program[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM);
    }
    program[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    sock_fprog filter{};
    filter.len = static_cast<unsigned short>(n);
    filter.filter = program;
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
#else
    return false;
#endif
}

QImage Decode(QByteArrayView data, QString* error)
{
    if (MetafileReader::looksLikeEmf(data))
        return MetafileReader::readEmf(data, error);
    if (MetafileReader::looksLikeWmf(data))
        return MetafileReader::readWmf(data, error);
    if (error)
        *error = tr("The file is not a metafile.");
    return QImage();
}

QByteArray Run(QByteArrayView data)
{
    QString error;
    const QImage image = Decode(data, &error);
    return ForeignDecoder::EncodeReply(image, image.isNull() && error.isEmpty() ? tr("The picture could not be read.")
                                                                                : error);
}

} // namespace DecoderEntry
