// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/FileWrite.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileWrite {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FileWrite", text);
}

bool Refuse(QString* error, const QString& path, const QString& why)
{
    if (error)
        *error = tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}

QString Reason(int error)
{
    // A file size limit stops a file from growing as a full disk does.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return tr("The disk is full.");
    return qt_error_string(error);
}

// The kernel's own rule for links (fs.protected_symlinks), applied to the link a save
// would replace: one in a sticky folder that others may write to is followed only
// when it belongs to this user or to the folder's owner. Another user may have put
// it there to make the save replace a file of this user's elsewhere.
bool MayFollow(const QString& path, QString& why)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link;
    if (lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return true;
    struct stat folder;
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    if (stat(parent.constData(), &folder) != 0)
        return true; // the save itself finds no folder
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (!shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid)
        return true;
    why = tr("it is a link that another user made in a shared folder, and it is not followed.");
    return false;
}

// For a folder that takes no new files: the whole new content is made first and its
// room reserved before the old file is touched, so that a full disk leaves it whole.
bool WriteInPlace(const QString& path, const std::function<bool(QIODevice&, QString& why)>& write, QString& why)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString own;
    if (!write(buffer, own)) {
        why = own.isEmpty() ? buffer.errorString() : own;
        return false;
    }
    const QByteArray& bytes = buffer.data();
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        why = Reason(errno);
        return false;
    }
    struct stat old;
    int failed = fstat(fd, &old) == 0 ? 0 : errno;
    if (!failed && !bytes.isEmpty()) {
        failed = posix_fallocate(fd, 0, off_t(bytes.size()));
        // A reservation that failed part way may have lengthened the file.
        if (failed && ftruncate(fd, old.st_size) != 0)
            failed = errno;
    }
    for (qsizetype done = 0; !failed && done < bytes.size();) {
        const ssize_t n = pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno != EINTR)
            failed = errno;
        else if (n > 0)
            done += n;
    }
    if (!failed && (ftruncate(fd, off_t(bytes.size())) != 0 || fsync(fd) != 0))
        failed = errno;
    if (close(fd) != 0 && !failed)
        failed = errno;
    if (failed)
        why = Reason(failed);
    return !failed;
}

} // namespace

bool Write(const QString& path, InPlace inPlace, const std::function<bool(QIODevice&, QString& why)>& write,
           QString& why)
{
    if (!MayFollow(path, why))
        return false;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        const QFileInfo existing(path);
        if (inPlace == InPlace::Allowed && existing.isFile() && existing.isWritable())
            return WriteInPlace(path, write, why);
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
        return Refuse(error, path, tr("no file name"));
    QString why;
    if (!Write(
            path, InPlace::Allowed, [&write](QIODevice& file, QString&) { return write(file); }, why))
        return Refuse(error, path, why);
    return true;
}

} // namespace FileWrite
