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
    QString Path() const { return m_path; }

    // A file left behind by a copy that is gone, now this copy's: when it last changed,
    // and what it holds (null when it cannot be read).
    bool HasOrphan() const { return m_orphan; }
    QDateTime OrphanChanged() const { return m_orphanChanged; }
    std::optional<DrawingDocument> ReadOrphan() const;

    // Replaces the file at once, never leaving a torn one. The underlay is written once
    // per picture, to a file of its own beside it. False when a file cannot be written.
    bool Write(const DrawingDocument& document);
    // Milliseconds the last Write took.
    double LastWriteMs() const { return m_lastWriteMs; }
    // Removes the file; the lock stays.
    void Discard();
    // A clean exit: removes the file and gives up the lock.
    void Finish();

private:
    // Removes this slot's picture files but the one named (none when empty).
    void RemoveUnderlays(const QString& keep) const;

    std::unique_ptr<QLockFile> m_lock;
    QString m_refusal;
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
