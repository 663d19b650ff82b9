// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/DrawingDocument.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

// The drawing kept in the user's state folder after every change, so that a crash
// loses nothing. Each running copy locks a file of its own; a file whose lock is left
// by a copy that is gone is offered back at start-up.
class RecoveryFile
{
public:
    // $XDG_STATE_HOME/tesmar-gyrano, or ~/.local/state/tesmar-gyrano without it.
    static QString StateFolder();
    // How many copies may keep a recovery file at once.
    static constexpr int kSlots = 64;

    RecoveryFile();
    ~RecoveryFile();
    RecoveryFile(const RecoveryFile&) = delete;
    RecoveryFile& operator=(const RecoveryFile&) = delete;

    // Locks a recovery file of this copy's own in the folder, preferring one left by a
    // copy that is gone. False, and inactive, when the folder cannot be made or used.
    // A folder that is a link or another user's is refused, with a reason to show.
    bool Start(const QString& folder = StateFolder());
    bool Active() const { return m_lock != nullptr; }
    // Why the last Start refused the folder; empty when it did not.
    QString Refusal() const { return m_refusal; }
    // Start was asked and failed: the drawing has no recovery file, for LastError().
    bool StartFailed() const { return m_startFailed; }
    QString Path() const { return m_path; }

    // A file left behind by a copy that is gone, now this copy's: when it last changed,
    // and what it holds. Null when it cannot be read, with *why; *tryAgain is set when
    // the picture decoder ran out of time, which says nothing about the file itself.
    bool HasOrphan() const { return m_orphan; }
    QDateTime OrphanChanged() const { return m_orphanChanged; }
    std::optional<DrawingDocument> ReadOrphan(QString* why = nullptr, bool* tryAgain = nullptr) const;
    // What becomes of the orphan. Until one of these is called, Discard leaves it.
    // The user declined it: removed.
    void DeclineOrphan();
    // Taken into the window: it stays on disk until the next Write replaces it.
    void AcceptOrphan() { m_orphan = false; }
    // Unreadable: renamed in the folder with its picture, out of any slot's way. The
    // drawing's new path, or empty (and still in place) when it cannot be moved.
    QString SetOrphanAside();
    // Left for the next start: this copy keeps it locked and takes another slot.
    bool LeaveOrphan();

    // Replaces the file at once, never leaving a torn one. The underlay is written once
    // per picture, to a file of its own beside it. False when a file cannot be written,
    // with the reason in LastError().
    bool Write(const DrawingDocument& document);
    QString LastError() const { return m_lastError; }
    QString Folder() const { return m_folder; }
    // Milliseconds the last Write took.
    double LastWriteMs() const { return m_lastWriteMs; }
    // Removes the file; the lock stays.
    void Discard();
    // A clean exit: removes the file and gives up the lock.
    void Finish();

private:
    // Removes this slot's picture files but the one named (none when empty).
    void RemoveUnderlays(const QString& keep) const;
    QStringList Underlays() const;
    // Locks the first slot of the folder that holds no drawing and is not held already.
    bool TakeFreeSlot();

    std::unique_ptr<QLockFile> m_lock;
    QString m_refusal;
    // The slot of an orphan left for the next start, held while this copy runs.
    std::unique_ptr<QLockFile> m_leftLock;
    QString m_lastError;
    bool m_startFailed = false;
    QString m_folder;
    QString m_path;
    int m_slot = 0;
    bool m_orphan = false;
    QDateTime m_orphanChanged;
    qint64 m_underlayKey = 0;
    QString m_underlayFile;
    int m_underlayCount = 0;
    double m_lastWriteMs = 0;
};

// The one of this running copy; inactive until started.
RecoveryFile& Recovery();
