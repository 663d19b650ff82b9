// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/Recovery.h"

#include "document/DocumentFile.h"
#include "canvas/FileWrite.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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
    m_refusal.clear();
    const auto fail = [this, &folder](const char* why) {
        m_startFailed = true;
        m_folder = folder;
        m_lastError = QCoreApplication::translate("RecoveryFile", why);
        qCWarning(lcRecovery) << "No recovery file in" << folder << ":" << m_lastError;
        return false;
    };
    // Drawings go only into a folder of this user's own, never through a link that
    // may lead to a folder others read; and only a folder just made gets its mode.
    struct stat st;
    const QByteArray name = QFile::encodeName(folder);
    if (lstat(name.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            m_refusal = QCoreApplication::translate("Recovery", "%1 is a link");
        else if (st.st_uid != geteuid())
            m_refusal = QCoreApplication::translate("Recovery", "%1 belongs to another user");
        if (!m_refusal.isEmpty()) {
            m_refusal = QCoreApplication::translate(
                            "Recovery", "Unsaved drawings cannot be recovered after a crash: the state folder %1.")
                            .arg(m_refusal.arg(QDir::toNativeSeparators(folder)));
            return false;
        }
    } else if (errno != ENOENT || !QDir().mkpath(folder)
               || !QFile::setPermissions(folder,
                                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return fail("the folder cannot be made");
    }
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
            return fail("no file in it can be locked");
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

std::optional<DrawingDocument> RecoveryFile::ReadOrphan(QString* why, bool* tryAgain) const
{
    if (tryAgain)
        *tryAgain = false;
    if (!m_orphan)
        return std::nullopt;
    DocumentFile::ReadOptions options;
    options.folder = m_folder;
    options.decoderOutOfTime = tryAgain;
    QString error;
    QString reason;
    options.reason = &reason;
    std::optional<DrawingDocument> document = DocumentFile::Load(m_path, &error, options);
    if (!document)
        qCWarning(lcRecovery) << "The recovery file" << m_path << "cannot be read:" << error;
    // The message names the file itself: only what is wrong with it.
    if (why)
        *why = reason.isEmpty() ? error : reason;
    return document;
}

void RecoveryFile::DeclineOrphan()
{
    m_orphan = false;
    Discard();
}

QStringList RecoveryFile::Underlays() const
{
    return QDir(m_folder).entryList({QStringLiteral("drawing-%1-*.png").arg(m_slot)}, QDir::Files, QDir::Name);
}

QString RecoveryFile::SetOrphanAside()
{
    if (!m_orphan)
        return QString();
    // A name no slot uses, and none that an earlier damaged file has taken.
    QString stem;
    for (int n = 1; stem.isEmpty(); ++n) {
        const QString candidate = n == 1 ? QStringLiteral("%1/drawing-%2.damaged").arg(m_folder).arg(m_slot)
                                         : QStringLiteral("%1/drawing-%2.damaged-%3").arg(m_folder).arg(m_slot).arg(n);
        if (!QFileInfo::exists(candidate + QStringLiteral(".gyrano"))
            && !QFileInfo::exists(candidate + QStringLiteral(".png")))
            stem = candidate;
    }
    const QString aside = stem + QStringLiteral(".gyrano");
    if (!QFile::rename(m_path, aside)) {
        qCWarning(lcRecovery) << "The damaged recovery file" << m_path << "cannot be moved to" << aside;
        return QString();
    }
    const QStringList pictures = Underlays();
    for (int i = 0; i < pictures.size(); ++i) {
        const QString from = m_folder + QLatin1Char('/') + pictures[i];
        const QString to = i == 0 ? stem + QStringLiteral(".png") : stem + QStringLiteral("-%1.png").arg(i + 1);
        if (!QFile::rename(from, to))
            qCWarning(lcRecovery) << "The picture" << from << "of a damaged recovery file cannot be moved to" << to;
    }
    m_orphan = false;
    qCInfo(lcRecovery) << "The damaged recovery file is kept as" << aside;
    return aside;
}

bool RecoveryFile::TakeFreeSlot()
{
    for (int slot = 1; slot <= kSlots; ++slot) {
        auto lock = std::make_unique<QLockFile>(SlotName(m_folder, slot, ".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0) || QFileInfo::exists(SlotName(m_folder, slot, ".gyrano")))
            continue;
        m_lock = std::move(lock);
        m_slot = slot;
        m_path = SlotName(m_folder, slot, ".gyrano");
        RemoveUnderlays(QString());
        return true;
    }
    return false;
}

bool RecoveryFile::LeaveOrphan()
{
    if (!m_orphan)
        return false;
    m_leftLock = std::move(m_lock);
    m_orphan = false;
    m_underlayKey = 0;
    m_underlayFile.clear();
    const QString left = m_path;
    if (!TakeFreeSlot()) {
        qCWarning(lcRecovery) << "No free slot is left in" << m_folder << "beside" << left;
        m_path.clear();
        m_slot = 0;
        return false;
    }
    qCInfo(lcRecovery) << "The recovery file" << left << "is left for the next start";
    return true;
}

bool RecoveryFile::Write(const DrawingDocument& document)
{
    if (!Active())
        return false;
    QElapsedTimer timer;
    timer.start();
    m_lastError.clear();
    const auto writeFile = [this](const QString& path, const QByteArray& bytes) {
        QString why;
        // An empty file is never a drawing: an encoder has failed.
        if (bytes.isEmpty())
            why = QCoreApplication::translate("RecoveryFile", "the drawing could not be encoded");
        // Never written in place: a crash half-way must leave the last whole file.
        else if (FileWrite::Write(
                     path, FileWrite::InPlace::Refused,
                     [&bytes](QIODevice& file, QString&) { return file.write(bytes) == bytes.size(); }, why))
            return true;
        m_lastError = why;
        qCWarning(lcRecovery) << "The recovery file" << path << "cannot be written:" << why;
        return false;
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
    for (const QString& name : Underlays())
        if (name != keep)
            QFile::remove(folder.filePath(name));
}

void RecoveryFile::Discard()
{
    // Not this copy's drawing to drop: the user has not answered for it yet.
    if (m_orphan)
        return;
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
    // An orphan nobody answered for stays for the next start.
    Discard();
    m_orphan = false;
    m_lock.reset();
    m_leftLock.reset();
    m_path.clear();
    m_folder.clear();
    m_slot = 0;
    m_startFailed = false;
}

RecoveryFile& Recovery()
{
    static RecoveryFile recovery;
    return recovery;
}
