// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/ProgressDialog.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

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

void Run(QWidget* parent, const Watch& watch, const std::function<void()>& job)
{
    QEventLoop loop;
    // What the job wrote is read after it ends: this flag hands it over with an order
    // of its own, beside the one QThread::wait gives.
    std::atomic<bool> ended{false};
    const std::unique_ptr<QThread> thread(QThread::create([&job, &ended] {
        job();
        ended.store(true, std::memory_order_release);
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

    const Responder responder = CurrentResponder();
    bool cancelled = false;
    const auto cancel = [&] {
        if (!cancelled)
            watch.cancel();
        cancelled = true;
    };
    // The parent may close and take the dialog with it while the job ends.
    QPointer<QProgressDialog> dialog;
    if (!responder) {
        dialog = new QProgressDialog(watch.label, QStringLiteral("Cancel"), 0, 1000, parent);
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
        const int permille = watch.permille();
        if (responder) {
            if (!cancelled && responder(permille))
                cancel();
        } else if (dialog) {
            dialog->setValue(permille);
        }
    });
    thread->start();
    timer.start();
    loop.exec();
    thread->wait();
    while (!ended.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
    delete dialog.data();
}

void SetResponder(Responder responder)
{
    CurrentResponder() = std::move(responder);
}

} // namespace ProgressDialog
