// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/DrawingDocument.h"
#include "platform/Job.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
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
    // The same for the drawing at path, its pictures in folder, from any thread.
    static std::optional<DrawingDocument> ReadDrawing(const QString& path, const QString& folder, QString* why,
                                                      bool* tryAgain);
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
    // per picture, to a file of its own beside it, and encoded once while it stays the
    // same picture. False when a file cannot be written, with the reason in LastError();
    // false with no reason when stop() held before the drawing was put in place, which
    // then leaves the file as it was.
    bool Write(const DrawingDocument& document, const std::function<bool()>& stop = {});
    // How many pictures Write has encoded, in this process.
    static int UnderlayEncodes();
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
    // The last picture encoded, kept for a file that has to be written again.
    qint64 m_underlayPngKey = 0;
    QByteArray m_underlayPng;
    int m_underlayCount = 0;
    double m_lastWriteMs = 0;
};

// The one of this running copy; inactive until started.
RecoveryFile& Recovery();

// A recovery file read at start-up: the drawing with its canvas drawn again, or why not.
struct OrphanRead {
    std::optional<DrawingDocument> document;
    QImage canvas;
    QString why;
    bool tryAgain = false;
};

// The reading and writing of a recovery file, each as a job, so that the window never
// waits for a file or an encoder. The window hands over snapshots, which share the
// picture's pixels; writes happen one at a time in the order asked, and only the
// newest of those waiting is written. A discard waits for the write under way, so that
// an older drawing never comes back after it.
class RecoveryJobs : public QObject
{
    Q_OBJECT

public:
    explicit RecoveryJobs(RecoveryFile& file, QObject* parent = nullptr);
    ~RecoveryJobs() override;

    // Reads the orphan and draws its canvas; done arrives on this thread. Writes wait
    // meanwhile, and until EndOffer, since the orphan is this copy's file until answered.
    void ReadOrphan(std::function<void(const OrphanRead&)> done);
    // The orphan has been answered for: writes may go on.
    void EndOffer();
    bool Offering() const { return m_offering; }

    void Write(DrawingDocument drawing);
    void Discard();
    // A write or a discard under way or waiting.
    bool Busy() const { return m_write != nullptr || m_next != Next::None; }
    // What waits for the write under way: nothing, the newest drawing, or a discard.
    enum class Next { None, Write, Discard };
    Next Waiting() const { return m_next; }
    const DrawingDocument& WaitingDrawing() const { return m_drawing; }
    // A clean exit: a write not yet in place is stopped, a read waited for, and the file
    // finished, so that nothing remains to be offered.
    void Close();

    // For tests: runs on the job's thread before each read or write begins. Taken when a
    // job starts.
    static void SetTestGate(std::function<void()> gate);

Q_SIGNALS:
    // A write failed, with the reason; the drawing goes on without its copy.
    void Failed(const QString& why);

private:
    struct Outcome {
        bool failed = false;
        QString why;
    };
    void Go();
    void Written(const Outcome& outcome);

    RecoveryFile& m_file;
    std::unique_ptr<Job<OrphanRead>> m_read;
    std::function<void(const OrphanRead&)> m_readDone;
    bool m_offering = false;
    std::unique_ptr<Job<Outcome>> m_write;
    Next m_next = Next::None;
    DrawingDocument m_drawing;
};
