// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/Recovery.h"

#include "document/DocumentFile.h"
#include "canvas/FileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <vector>

namespace {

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
    // The slots that hold a drawing come first, so that an orphan is found before a free
    // slot is taken; the rest only until one is free. Only the slots tried are locked.
    std::vector<int> order;
    std::vector<bool> holds(kSlots + 1, false);
    const QStringList drawings = QDir(folder).entryList({QStringLiteral("drawing-*.gyrano")}, QDir::Files);
    for (const QString& name : drawings) {
        bool ok = false;
        const int slot = name.mid(8, name.size() - 15).toInt(&ok);
        if (ok && slot >= 1 && slot <= kSlots && name == QFileInfo(SlotName(folder, slot, ".gyrano")).fileName())
            holds[static_cast<size_t>(slot)] = true;
    }
    for (int slot = 1; slot <= kSlots; ++slot)
        if (holds[static_cast<size_t>(slot)])
            order.push_back(slot);
    for (int slot = 1; slot <= kSlots; ++slot)
        if (!holds[static_cast<size_t>(slot)])
            order.push_back(slot);
    std::unique_ptr<QLockFile> free;
    int freeSlot = 0;
    for (const int slot : order) {
        // A free slot taken in order ends the search: no slot after it holds a drawing.
        if (free && !holds[static_cast<size_t>(slot)])
            break;
        auto lock = std::make_unique<QLockFile>(SlotName(folder, slot, ".lock"));
        // Only a dead owner makes a lock stale, however long a copy has been running.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        const QFileInfo file(SlotName(folder, slot, ".gyrano"));
        if (file.exists()) {
            m_lock = std::move(lock);
            m_slot = slot;
            m_orphan = true;
            m_orphanChanged = file.lastModified();
            break;
        }
        if (!free) {
            free = std::move(lock);
            freeSlot = slot;
        }
    }
    if (!m_lock) {
        if (!free)
            return false;
        m_lock = std::move(free);
        m_slot = freeSlot;
    }
    m_folder = folder;
    m_path = SlotName(folder, m_slot, ".gyrano");
    // Pictures of a copy that ended before it wrote its drawing belong to nothing.
    if (!m_orphan)
        RemoveUnderlays(QString());
    return true;
}

std::optional<DrawingDocument> RecoveryFile::ReadOrphan() const
{
    if (!m_orphan)
        return std::nullopt;
    DocumentFile::ReadOptions options;
    options.folder = m_folder;
    return DocumentFile::Load(m_path, nullptr, options);
}

bool RecoveryFile::Write(const DrawingDocument& document)
{
    if (!Active())
        return false;
    QElapsedTimer timer;
    timer.start();
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QString why;
        // Never written in place: a crash half-way must leave the last whole file.
        return FileWrite::Write(
            path, FileWrite::InPlace::Refused,
            [&bytes](QIODevice& file, QString&) { return file.write(bytes) == bytes.size(); }, why);
    };
    const QImage& underlay = document.shadow.Underlay();
    if (underlay.isNull()) {
        m_underlayKey = 0;
        m_underlayFile.clear();
    } else if (underlay.cacheKey() != m_underlayKey || m_underlayFile.isEmpty()) {
        // A new name for each picture: the drawing on disk keeps naming the old one
        // until it is replaced.
        const QString name = QStringLiteral("drawing-%1-%2-%3.png")
                                 .arg(m_slot)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++m_underlayCount);
        if (!writeFile(m_folder + QLatin1Char('/') + name, DocumentFile::UnderlayPng(underlay, true)))
            return false;
        m_underlayKey = underlay.cacheKey();
        m_underlayFile = name;
    }
    DocumentFile::WriteOptions options;
    options.withFileName = true;
    options.underlayFile = m_underlayFile;
    const bool written = writeFile(m_path, DocumentFile::Write(document, options));
    if (written) {
        m_orphan = false;
        RemoveUnderlays(m_underlayFile);
    }
    m_lastWriteMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return written;
}

void RecoveryFile::RemoveUnderlays(const QString& keep) const
{
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({QStringLiteral("drawing-%1-*.png").arg(m_slot)}, QDir::Files))
        if (name != keep)
            QFile::remove(folder.filePath(name));
}

void RecoveryFile::Discard()
{
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
        RemoveUnderlays(QString());
    }
    m_underlayKey = 0;
    m_underlayFile.clear();
    m_orphan = false;
}

void RecoveryFile::Finish()
{
    Discard();
    m_lock.reset();
    m_path.clear();
    m_folder.clear();
    m_slot = 0;
}

RecoveryFile& Recovery()
{
    static RecoveryFile recovery;
    return recovery;
}
