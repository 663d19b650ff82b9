// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/FileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

namespace FileWrite {

namespace {
bool Refuse(QString* error, const QString& path, const QString& why)
{
    if (error)
        *error
            = QCoreApplication::translate("FileWrite", "Cannot write %1: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}
} // namespace

bool Write(const QString& path, InPlace inPlace, const std::function<bool(QIODevice&, QString& why)>& write,
           QString& why)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(inPlace == InPlace::Allowed);
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
        return false;
    }
    // commit() flushes the last buffered bytes too, but does not fail when that
    // flush does: flush them first and check.
    QString own;
    if (!write(file, own) || !file.flush()) {
        why = file.error() != QFileDevice::NoError || own.isEmpty() ? file.errorString() : own;
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

bool WriteWholeFile(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    if (path.isEmpty())
        return Refuse(error, path, QCoreApplication::translate("FileWrite", "no file name"));
    QString why;
    if (!Write(
            path, InPlace::Allowed, [&write](QIODevice& file, QString&) { return write(file); }, why))
        return Refuse(error, path, why);
    return true;
}

} // namespace FileWrite
