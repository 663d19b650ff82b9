// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Peak memory of the whole program around one picture: Load, a run, Undo, Save As.
// Usage: bench_picturememory PICTURE [OUTPUT.bmp]
#include "bench/Headless.h"
#include "core/AppState.h"
#include "core/mdlConst.h"
#include "mainwindow/frmMain.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// "VmRSS" or "VmHWM" of this process, in MiB.
long StatusMiB(const char* field)
{
    // The kernel writes one field a line, such as "VmRSS:  204800 kB". The number after the colon
    // is in KiB, so this line gives 204800 / 1024 = 200. The result is -1 when the file cannot be
    // opened or has no such field.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}

// VmHWM is a high-water mark, so the peak on a line covers the steps before it too; a step raised
// it only if it exceeds the previous line's.
void Report(const char* step)
{
    frmMain& f = MainForm();
    std::printf("%-10s canvas %5d x %-5d  rss %6ld MiB  peak %6ld MiB\n", step, f.Pic1().InnerWidthPixels(),
                f.Pic1().InnerHeightPixels(), StatusMiB("VmRSS"), StatusMiB("VmHWM"));
    // Flushed at once, so the lines already reported survive if a later step runs out of memory.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PICTURE [OUTPUT.bmp]\n", argv[0]);
        return 2;
    }
    DefaultToOffscreen();
    QApplication app(argc, argv);
    const QString picture = QString::fromLocal8Bit(argv[1]);
    // The folder and its contents are removed when main returns, so without a second argument the
    // saved picture lasts just long enough to be measured.
    QTemporaryDir dir;
    const QString output = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("saved.bmp"));

    // The three responders answer in place of a user. They are installed before the program starts
    // up, since a dialog waiting for input would stall the benchmark.
    MessageBox::SetResponder([](const MessageBox::Request& r) {
        std::printf("message: %s\n", qPrintable(r.prompt));
        return MessageBox::kNo;
    });
    // Captures picture and output by reference; both live until main returns. Load receives the
    // input path, and other kinds of dialog receive the output path.
    CommonDialog::SetResponder([&](CommonDialog::Kind kind, CommonDialog& d) {
        d.FileName = kind == CommonDialog::Kind::Open ? picture : output;
        return true;
    });
    ModalDialog::SetResponder([](QDialog& d) {
        d.reject();
        return int{QDialog::Rejected};
    });
    mdlConst::PrepareApplication();
    mdlConst::Main();
    frmMain& f = MainForm();
    // One turn at the coarsest step.
    f.HScroll3->setValue(25);
    f.HScroll1->setValue(16);
    Report("start");
    f.mnuLoad->trigger();
    Report("load");
    f.cmdStart->click();
    Report("run");
    f.mnuEditUndo->trigger();
    Report("undo");
    f.mnuFileSaveAs->trigger();
    Report("save as");
    std::printf("saved %lld bytes\n", static_cast<long long>(QFile(output).size()));
    App().IsModified = kFalse;
    DestroyMainForm();
    return 0;
}
