// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/Recovery.h"

#include "canvas/DocumentFile.h"
#include "canvas/FileWrite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

// Keeps a crash copy of the drawing in one of several numbered slots, each a drawing file beside a
// lock file. Start claims a slot and sets m_orphan when a drawing was already lying in it.
// ReadOrphan loads that drawing, Write replaces it with the current document, and Discard or
// Finish deletes it. The lock is held from Start to Finish, which keeps other running copies off
// the same file.
QString SlotName(const QString& folder, int slot, const char* suffix)
{
    return folder + QStringLiteral("/drawing-%1%2").arg(slot).arg(QLatin1String(suffix));
}

} // namespace

QString RecoveryFile::StateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Relative paths are invalid there and are ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/tesmar-gyrano");
}

RecoveryFile::RecoveryFile() = default;
RecoveryFile::~RecoveryFile() = default;

bool RecoveryFile::Start(const QString& folder)
{
    Finish();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    std::unique_ptr<QLockFile> free;
    int freeSlot = 0;
    for (int slot = 1; slot <= kSlots; ++slot) {
        auto lock = std::make_unique<QLockFile>(SlotName(folder, slot, ".lock"));
        // Only a dead owner makes a lock stale, however long a copy has been running.
        lock->setStaleLockTime(0);
        // The zero timeout passes over a slot held by a running copy at once instead of waiting
        // for it.
        if (!lock->tryLock(0))
            continue;
        const QString path = SlotName(folder, slot, ".gyrano");
        const QFileInfo file(path);
        if (file.exists()) {
            // A leftover drawing wins over an empty slot: with slot 1 empty and a file in slot 2,
            // slot 2 is taken and the lock on slot 1 is released on return.
            m_lock = std::move(lock);
            m_path = path;
            m_orphan = true;
            m_orphanChanged = file.lastModified();
            return true;
        }
        if (!free) {
            // The first empty slot stays locked while the search goes on, so no other copy can
            // claim it meanwhile.
            free = std::move(lock);
            freeSlot = slot;
        }
    }
    if (!free)
        return false;
    m_lock = std::move(free);
    m_path = SlotName(folder, freeSlot, ".gyrano");
    return true;
}

std::optional<DrawingDocument> RecoveryFile::ReadOrphan() const
{
    if (!m_orphan)
        return std::nullopt;
    return DocumentFile::Load(m_path);
}

bool RecoveryFile::Write(const DrawingDocument& document)
{
    if (!Active())
        return false;
    QElapsedTimer timer;
    timer.start();
    const QImage& underlay = document.shadow.Underlay();
    if (underlay.isNull()) {
        m_underlayKey = 0;
        m_underlayPng.clear();
    } else if (underlay.cacheKey() != m_underlayKey || m_underlayPng.isEmpty()) {
        // QImage changes its cacheKey when the pixels change, so an unaltered underlay reuses the
        // PNG of an earlier write.
        m_underlayPng = DocumentFile::UnderlayPng(underlay, true);
        m_underlayKey = underlay.cacheKey();
    }
    DocumentFile::WriteOptions options;
    options.withFileName = true;
    options.underlayPng = underlay.isNull() ? nullptr : &m_underlayPng;
    const QByteArray bytes = DocumentFile::Write(document, options);
    QString why;
    // Never written in place: a crash half-way must leave the last whole file.
    const bool written = FileWrite::Write(
        m_path, FileWrite::InPlace::Refused,
        [&bytes](QIODevice& file, QString&) { return file.write(bytes) == bytes.size(); }, why);
    m_orphan = false;
    m_lastWriteMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return written;
}

void RecoveryFile::Discard()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_orphan = false;
}

void RecoveryFile::Finish()
{
    // The file goes while the lock is still held; released first, the slot could be claimed by
    // another copy, which would take the file for an orphan.
    Discard();
    m_lock.reset();
    m_path.clear();
    m_underlayKey = 0;
    m_underlayPng.clear();
}

RecoveryFile& Recovery()
{
    static RecoveryFile recovery;
    return recovery;
}
