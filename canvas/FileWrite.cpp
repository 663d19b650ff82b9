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

bool WriteWholeFile(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    if (path.isEmpty())
        return Refuse(error, path, QCoreApplication::translate("FileWrite", "no file name"));
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return Refuse(error, path, file.errorString());
    // commit() flushes the last buffered bytes too, but does not fail when that
    // flush does: flush them first and check.
    if (!write(file) || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Refuse(error, path, why);
    }
    if (!file.commit())
        return Refuse(error, path, file.errorString());
    return true;
}

} // namespace FileWrite
