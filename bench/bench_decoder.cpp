// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Times pictures decoded in this process against a round trip through the
// decoding helper beside this program, and the whole loader (the picture as
// Load gets it). Arguments: files or folders.
#include "bench/Headless.h"
#include "decoder/DecoderEntry.h"
#include "canvas/ForeignDecoder.h"
#include "canvas/PictureFile.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRounds = 5;

// Median of kRounds timings of f, in milliseconds.
template <typename F>
double medianMs(F&& f)
{
    double times[kRounds];
    for (double& t : times) {
        QElapsedTimer timer;
        timer.start();
        f();
        t = double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times, times + kRounds);
    return times[kRounds / 2];
}

QStringList filesOf(const QStringList& arguments)
{
    QStringList files;
    for (const QString& a : arguments) {
        if (QFileInfo(a).isDir()) {
            QDirIterator it(a, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << a;
        }
    }
    files.sort();
    return files;
}

} // namespace

int main(int argc, char* argv[])
{
    DefaultToOffscreen();
    QGuiApplication app(argc, argv);
    const QStringList files = filesOf(app.arguments().mid(1));
    std::printf("%-60s %10s %12s %12s %12s\n", "file", "pixels", "in process", "helper", "loader");
    double worst = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = file.readAll();
        QImage image;
        const double inProcess = medianMs([&] { image = DecoderEntry::Decode(data, nullptr); });
        const ForeignDecoder::Kind kind
            = PictureFile::QtFormat(data) ? ForeignDecoder::Kind::Raster : ForeignDecoder::Kind::Metafile;
        const double helper = medianMs([&] { ForeignDecoder::Decode(data, nullptr, nullptr, kind); });
        const double loader = medianMs([&] { PictureFile::LoadFromData(data); });
        worst = std::max(worst, helper - inProcess);
        std::printf("%-60s %10lld %9.1f ms %9.1f ms %9.1f ms\n", qPrintable(QFileInfo(path).fileName()),
                    qint64(image.width()) * image.height(), inProcess, helper, loader);
    }
    std::printf("largest cost of the helper: %.1f ms\n", worst);
    return 0;
}
