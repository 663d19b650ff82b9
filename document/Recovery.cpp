// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/Recovery.h"

#include "document/DocumentFile.h"
#include "canvas/FileWrite.h"
#include "platform/Logging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLockFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SlotName(const QString& folder, int slot, const char* suffix)
{
    return folder + QStringLiteral("/drawing-%1%2").arg(slot).arg(QLatin1String(suffix));
}

std::atomic<int> s_underlayEncodes{0};

// Takes bytes only until it is told to stop, so that an encoder under way gives up at
// its next write rather than finishing a picture nobody wants.
class StoppableBuffer : public QBuffer
{
public:
    StoppableBuffer(QByteArray* bytes, const std::function<bool()>& stopped)
        : QBuffer(bytes)
        , m_stopped(stopped)
    {}

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        return m_stopped() ? -1 : QBuffer::writeData(data, length);
    }

private:
    const std::function<bool()>& m_stopped;
};

// The underlay as PNG; written often, so speed comes before size. Empty when it cannot
// be encoded or when stopped.
QByteArray EncodeUnderlay(const QImage& underlay, const std::function<bool()>& stopped)
{
    ++s_underlayEncodes;
    QByteArray png;
    StoppableBuffer buffer(&png, stopped);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    if (!writer.write(underlay)) {
        if (!stopped())
            qCWarning(lcRecovery) << "The picture cannot be encoded as PNG:" << writer.errorString();
        return QByteArray();
    }
    return png;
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
    return ReadDrawing(m_path, m_folder, why, tryAgain);
}

std::optional<DrawingDocument> RecoveryFile::ReadDrawing(const QString& path, const QString& folder, QString* why,
                                                         bool* tryAgain)
{
    DocumentFile::ReadOptions options;
    options.folder = folder;
    options.decoderOutOfTime = tryAgain;
    QString error;
    QString reason;
    options.reason = &reason;
    std::optional<DrawingDocument> document = DocumentFile::Load(path, &error, options);
    if (!document)
        qCWarning(lcRecovery) << "The recovery file" << path << "cannot be read:" << error;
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

bool RecoveryFile::Write(const DrawingDocument& document, const std::function<bool()>& stop)
{
    if (!Active())
        return false;
    QElapsedTimer timer;
    timer.start();
    m_lastError.clear();
    const std::function<bool()> stopped = [&stop] { return stop && stop(); };
    const auto writeFile = [this, &stopped](const QString& path, const QByteArray& bytes) {
        QString why;
        // An empty file is never a drawing: an encoder has failed.
        if (bytes.isEmpty())
            why = QCoreApplication::translate("RecoveryFile", "the drawing could not be encoded");
        // Never written in place: a crash half-way must leave the last whole file.
        else if (FileWrite::Write(
                     path, FileWrite::InPlace::Refused,
                     [&bytes, &stopped](QIODevice& file, QString&) {
                         // In pieces, so that a stop is seen while a large picture goes out.
                         constexpr qsizetype kPiece = qsizetype(1) << 20;
                         for (qsizetype done = 0; done < bytes.size(); done += kPiece) {
                             const qsizetype piece = std::min(kPiece, bytes.size() - done);
                             if (stopped() || file.write(bytes.constData() + done, piece) != piece)
                                 return false;
                         }
                         // The last moment a stop is heeded: after this the file is put in place.
                         return !stopped();
                     },
                     why))
            return true;
        if (stopped())
            return false;
        m_lastError = why;
        qCWarning(lcRecovery) << "The recovery file" << path << "cannot be written:" << why;
        return false;
    };
    const QImage& underlay = document.shadow.Underlay();
    if (underlay.isNull()) {
        m_underlayKey = 0;
        m_underlayFile.clear();
        m_underlayPngKey = 0;
        m_underlayPng.clear();
    } else if (underlay.cacheKey() != m_underlayKey || m_underlayFile.isEmpty()) {
        if (underlay.cacheKey() != m_underlayPngKey || m_underlayPng.isEmpty()) {
            // The old bytes go first: two encoded pictures need not be held at once.
            m_underlayPngKey = 0;
            m_underlayPng.clear();
            m_underlayPng = EncodeUnderlay(underlay, stopped);
            if (stopped())
                return false;
            m_underlayPngKey = underlay.cacheKey();
        }
        // A new name for each picture: the drawing on disk keeps naming the old one
        // until it is replaced.
        const QString name = QStringLiteral("drawing-%1-%2-%3.png")
                                 .arg(m_slot)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++m_underlayCount);
        if (!writeFile(m_folder + QLatin1Char('/') + name, m_underlayPng))
            return false;
        m_underlayKey = underlay.cacheKey();
        m_underlayFile = name;
    }
    DocumentFile::WriteOptions options;
    options.withFileName = true;
    options.underlayFile = m_underlayFile;
    const QByteArray bytes = DocumentFile::Write(document, options);
    if (stopped())
        return false;
    const bool written = writeFile(m_path, bytes);
    if (written) {
        // Cleared only where set: the window may read it meanwhile.
        if (m_orphan)
            m_orphan = false;
        RemoveUnderlays(m_underlayFile);
    }
    m_lastWriteMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return written;
}

int RecoveryFile::UnderlayEncodes()
{
    return s_underlayEncodes;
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
    m_underlayPngKey = 0;
    m_underlayPng.clear();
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

namespace {

// Set by tests while no job runs; each job takes a copy as it starts.
std::function<void()>& TestGate()
{
    static std::function<void()> gate;
    return gate;
}

} // namespace

void RecoveryJobs::SetTestGate(std::function<void()> gate)
{
    TestGate() = std::move(gate);
}

RecoveryJobs::RecoveryJobs(RecoveryFile& file, QObject* parent)
    : QObject(parent)
    , m_file(file)
{
}

// The jobs cancel and wait as they go; a write stopped before it was put in place
// leaves the file as it was.
RecoveryJobs::~RecoveryJobs() = default;

void RecoveryJobs::ReadOrphan(std::function<void(const OrphanRead&)> done)
{
    m_offering = true;
    m_readDone = std::move(done);
    // The job reads the file by its name alone; writes wait for the answer.
    m_read = std::make_unique<Job<OrphanRead>>(
        [path = m_file.Path(), folder = m_file.Folder(), gate = TestGate()](JobProgress&) {
            if (gate)
                gate();
            OrphanRead read;
            read.document = RecoveryFile::ReadDrawing(path, folder, &read.why, &read.tryAgain);
            if (read.document)
                read.canvas = DocumentFile::Rebuild(*read.document);
            return read;
        },
        this,
        [this](const OrphanRead& read) {
            const std::function<void(const OrphanRead&)> done = std::move(m_readDone);
            m_readDone = {};
            done(read);
            m_read.reset();
        });
}

void RecoveryJobs::EndOffer()
{
    m_offering = false;
    Go();
}

void RecoveryJobs::Write(DrawingDocument drawing)
{
    m_next = Next::Write;
    m_drawing = std::move(drawing);
    Go();
}

void RecoveryJobs::Discard()
{
    m_next = Next::Discard;
    m_drawing = DrawingDocument{};
    Go();
}

void RecoveryJobs::Go()
{
    if (m_write || m_offering || m_next == Next::None)
        return;
    if (m_next == Next::Discard) {
        // Only a few files to remove, and no write can finish after it.
        m_next = Next::None;
        m_file.Discard();
        return;
    }
    m_next = Next::None;
    m_write = std::make_unique<Job<Outcome>>(
        [file = &m_file, drawing = std::move(m_drawing), gate = TestGate()](JobProgress& progress) {
            if (gate)
                gate();
            Outcome outcome;
            if (!file->Write(drawing, [&progress] { return progress.Cancelled(); }) && !progress.Cancelled()) {
                outcome.failed = true;
                outcome.why = file->LastError();
            }
            return outcome;
        },
        this, [this](const Outcome& outcome) { Written(outcome); });
    m_drawing = DrawingDocument{};
}

void RecoveryJobs::Written(const Outcome& outcome)
{
    // Ended before the next one may start; the job is let go of from its own delivery.
    m_write.reset();
    if (outcome.failed)
        Q_EMIT Failed(outcome.why);
    Go();
}

void RecoveryJobs::Close()
{
    m_read.reset();
    m_readDone = {};
    m_offering = false;
    if (m_write)
        m_write->Cancel();
    m_write.reset();
    m_next = Next::None;
    m_drawing = DrawingDocument{};
    m_file.Finish();
}
