// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/ProgressDialog.h"

#include "platform/Job.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

namespace ProgressDialog {

namespace {
Responder& CurrentResponder()
{
    static Responder responder;
    return responder;
}

constexpr int kUpdateMs = 50;
// A script watches closely, so that it can press Cancel part-way through even a job
// that ends within one of a person's updates.
constexpr int kScriptedUpdateMs = 1;
// Short jobs end before the dialog would flash up.
constexpr int kShowAfterMs = 400;
} // namespace

void Run(QWidget* parent, const QString& label, JobProgress& progress, const QFuture<void>& ended)
{
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(ended);

    const Responder responder = CurrentResponder();
    bool cancelled = false;
    const auto cancel = [&] {
        if (!cancelled)
            progress.Cancel();
        cancelled = true;
    };
    // The parent may close and take the dialog with it while the job ends.
    QPointer<QProgressDialog> dialog;
    if (!responder) {
        dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 1000, parent);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(kShowAfterMs);
        QObject::connect(dialog.data(), &QProgressDialog::canceled, dialog.data(), cancel);
        dialog->setValue(0);
    } else if (responder(0)) {
        cancel();
    }
    QTimer timer;
    timer.setInterval(responder ? kScriptedUpdateMs : kUpdateMs);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        const int permille = progress.Permille();
        if (responder) {
            if (!cancelled && responder(permille))
                cancel();
        } else if (dialog) {
            dialog->setValue(permille);
        }
    });
    timer.start();
    if (!ended.isFinished())
        loop.exec();
    delete dialog.data();
}

void SetResponder(Responder responder)
{
    CurrentResponder() = std::move(responder);
}

} // namespace ProgressDialog
