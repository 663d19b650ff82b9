// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "DecoderEntry.h"

#include "ForeignDecoder.h"
#include "MetafileReader.h"
#include "PictureBytes.h"

#include <sys/resource.h>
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

bool setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    return setrlimit(resource, &limit) == 0;
}

} // namespace

namespace DecoderEntry {

bool ApplyLimits()
{
    using ForeignDecoder::kCpuLimitMs;
    // SIGPROF ends the process after this much CPU time; RLIMIT_CPU only counts whole seconds
    // and stays behind it as a second line.
    itimerval cpu{};
    cpu.it_value.tv_sec = kCpuLimitMs / 1000;
    cpu.it_value.tv_usec = (kCpuLimitMs % 1000) * 1000;
    bool ok = setitimer(ITIMER_PROF, &cpu, nullptr) == 0;
    ok = setLimit(RLIMIT_CPU, 1, 2) && ok;
    ok = setLimit(RLIMIT_CORE, 0, 0) && ok;
#if !defined(GYRANO_ADDRESS_SANITIZER)
    // AddressSanitizer reserves terabytes of shadow memory; there its own allocation cap
    // (set in the helper's options) stands in for this one.
    ok = setLimit(RLIMIT_AS, rlim_t(ForeignDecoder::kAddressSpaceBytes), rlim_t(ForeignDecoder::kAddressSpaceBytes))
         && ok;
#endif
    return ok;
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
    return ForeignDecoder::EncodeReply(image, image.isNull() && error.isEmpty() ? tr("The picture could not be read.") : error);
}

} // namespace DecoderEntry
