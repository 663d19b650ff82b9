// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/ForeignDecoder.h"

#include "canvas/MetafileFormat.h"
#include "canvas/PictureBytes.h"
#include "canvas/PictureFile.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using PictureBytes::refuse;
using PictureBytes::tr;

namespace {

// Reply: magic, kind, then width, height and packed RGB32 rows in the host's
// byte order, or the length and UTF-8 text of a refusal.
constexpr char kMagic[4] = {'T', 'G', 'D', 'R'};
constexpr quint32 kKindPicture = 1;
constexpr quint32 kKindRefusal = 2;
// Before a reply, the size of the picture the helper is about to decode into the shared
// memory: the same head with this kind.
constexpr quint32 kKindComing = 3;
constexpr qsizetype kHeaderSize = 16;
constexpr qsizetype kMaxRefusalBytes = 4096;
// How long a helper asked to end may take before it is killed.
constexpr int kStopMs = 1000;
// Characters of a helper's reason shown to the user; a decoder's own reasons are shorter.
constexpr qsizetype kMaxReasonChars = 200;

void putU32(char* p, quint32 v)
{
    qToLittleEndian(v, p);
}
quint32 getU32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

// Shared exit for each failure that is not the helper's own refusal; Finish reports that one
// itself, as Refused.
QImage fail(QString* error, ForeignDecoder::Outcome* outcome, const QString& why)
{
    if (outcome)
        *outcome = ForeignDecoder::Outcome::Failed;
    return refuse<QImage>(error, why);
}

// Bidirectional embeddings, overrides and isolates reorder the text around them.
bool reordersText(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A helper's reason as the user may see it: one line, bounded, with nothing that
// changes how the rest reads. It comes from a process that may be hostile.
QString shownReason(const QByteArray& text)
{
    QString shown;
    const QList<uint> characters = QString::fromUtf8(text).toUcs4();
    for (const uint c : characters) {
        if (shown.size() >= kMaxReasonChars) {
            shown += QChar(0x2026);
            break;
        }
        if (QChar::category(c) == QChar::Other_Control || reordersText(c))
            continue;
        shown += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    }
    return shown;
}

qint64 maxPixels(ForeignDecoder::Kind kind)
{
    return kind == ForeignDecoder::Kind::Metafile ? MetafileReader::kMaxMetafilePixels : PictureFile::kMaxPixels;
}

qint64 maxSide(ForeignDecoder::Kind kind)
{
    return kind == ForeignDecoder::Kind::Metafile ? PictureFile::kMaxMetafileSide : PictureFile::kMaxSide;
}

// A reply's head: a picture of width x height, or a refusal whose text of bodyBytes follows.
struct Head {
    bool refusal = false;
    qint64 width = 0;
    qint64 height = 0;
    qint64 bodyBytes = 0;
};

// Checks the head at the start of a reply (or, coming, the size of the picture to come)
// against what the program accepts for this kind; the helper that wrote it may be
// hostile. False with *error set when unsound.
bool readHead(QByteArrayView reply, ForeignDecoder::Kind kind, Head* head, QString* error,
              ForeignDecoder::Outcome* outcome, bool coming = false)
{
    if (reply.size() < kHeaderSize || std::memcmp(reply.data(), kMagic, sizeof kMagic) != 0) {
        fail(error, outcome, tr("The picture decoder gave no answer."));
        return false;
    }
    const quint32 type = getU32(reply.data() + 4);
    head->refusal = false;
    if (type == kKindRefusal) {
        head->refusal = true;
        head->bodyBytes = getU32(reply.data() + 8);
        if (head->bodyBytes <= kMaxRefusalBytes)
            return true;
    } else if (type == (coming ? kKindComing : kKindPicture)) {
        head->width = getU32(reply.data() + 8);
        head->height = getU32(reply.data() + 12);
        head->bodyBytes = head->width * head->height * 4;
        if (PictureFile::SizeAllowed(head->width, head->height) && head->width <= maxSide(kind)
            && head->height <= maxSide(kind) && head->width * head->height <= maxPixels(kind))
            return true;
    }
    fail(error, outcome, tr("The picture decoder gave a damaged answer."));
    return false;
}

QImage refused(const QByteArray& text, QString* error, ForeignDecoder::Outcome* outcome)
{
    if (outcome)
        *outcome = ForeignDecoder::Outcome::Refused;
    return refuse<QImage>(error, shownReason(text));
}

QImage decoded(const QImage& image, ForeignDecoder::Outcome* outcome)
{
    if (outcome)
        *outcome = ForeignDecoder::Outcome::Decoded;
    return image;
}

QImage noMemory(const Head& head, QString* error, ForeignDecoder::Outcome* outcome)
{
    return fail(error, outcome, tr("Not enough memory for a %1 x %2 picture.").arg(head.width).arg(head.height));
}

// The whole pages that hold bytes.
qint64 pagesFor(qint64 bytes)
{
    const qint64 page = sysconf(_SC_PAGESIZE);
    return (bytes + page - 1) / page * page;
}

struct Mapping {
    void* address;
    size_t size;
};

void unmapPixels(void* info)
{
    const Mapping* mapping = static_cast<Mapping*>(info);
    munmap(mapping->address, mapping->size);
    delete mapping;
}

// A mapping of the shared memory; MAP_POPULATE gives it every page at once rather than
// one fault at a time.
void* mapShared(int fd, size_t size)
{
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    return address == MAP_FAILED ? nullptr : address;
}

// The picture in the shared memory of a helper that has ended, without a copy: the
// image keeps the mapping (the one made ready while the helper decoded, where it is
// large enough) and unmaps it when the last copy of it goes.
QImage mapPixels(int fd, void* ready, size_t readySize, const Head& head, QString* error,
                 ForeignDecoder::Outcome* outcome)
{
    struct stat st;
    const size_t size = size_t(pagesFor(head.bodyBytes));
    void* address = nullptr;
    if (ready && readySize >= size) {
        address = ready;
        if (readySize > size)
            munmap(static_cast<char*>(ready) + size, readySize - size);
    } else if (ready) {
        munmap(ready, readySize);
    }
    if (fstat(fd, &st) != 0 || st.st_size < head.bodyBytes) {
        if (address)
            munmap(address, size);
        return fail(error, outcome, tr("The picture decoder gave a damaged answer."));
    }
    if (!address)
        address = mapShared(fd, size);
    if (!address)
        return noMemory(head, error, outcome);
    // Whatever the helper wrote past the picture would live as long as the picture does.
    if (st.st_size > qint64(size)
        && fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(size), off_t(st.st_size) - off_t(size)) != 0)
        qCWarning(lcDecoder, "Could not free the decoder's memory past the picture: %s", std::strerror(errno));
    const QImage image(static_cast<uchar*>(address), int(head.width), int(head.height), qsizetype(head.width) * 4,
                       QImage::Format_RGB32, unmapPixels, new Mapping{address, size});
    return decoded(image, outcome);
}

// A descriptor above the ones a helper is given, so that placing them in the child
// never overwrites a source still to be placed.
int aboveChildDescriptors(int fd)
{
    if (fd < 0 || fd > ForeignDecoder::kPixelsFd)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, ForeignDecoder::kPixelsFd + 1);
    close(fd);
    return moved;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// One helper process: its standard input and output, and the memory its pixels go to.
// Every descriptor of the program is close-on-exec, so no other process started at the
// same time gets one of them.
class Helper
{
public:
    Helper() = default;
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper() { End(); }

    bool Start(const QString& program, QString* why)
    {
        m_program = program;
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        m_pixels = aboveChildDescriptors(int(syscall(SYS_memfd_create, "tesmar-gyrano-pixels",
                                                     MFD_CLOEXEC | MFD_ALLOW_SEALING)));
        bool ok = m_pixels >= 0 && ftruncate(m_pixels, off_t(ForeignDecoder::kPixelBytes)) == 0
                  && fcntl(m_pixels, F_ADD_SEALS, ForeignDecoder::kPixelSeals) == 0 && pipe2(input, O_CLOEXEC) == 0
                  && pipe2(output, O_CLOEXEC) == 0;
        for (int* fd : {&input[0], &input[1], &output[0], &output[1]})
            *fd = aboveChildDescriptors(*fd);
        ok = ok && input[0] >= 0 && input[1] >= 0 && output[0] >= 0 && output[1] >= 0;
        if (!ok)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        m_input = input[1];
        m_output = output[0];
        if (ok)
            ok = Spawn(input[0], output[1], why);
        closeFd(input[0]);
        closeFd(output[1]);
        if (!ok) {
            End();
            return false;
        }
        // A larger pipe takes a large file in fewer turns; the system may refuse it.
        fcntl(m_input, F_SETPIPE_SZ, 1 << 20);
        return fcntl(m_input, F_SETFL, O_NONBLOCK) == 0 && fcntl(m_output, F_SETFL, O_NONBLOCK) == 0;
    }

    // Gives the shared memory its pages for a picture of this many bytes while the
    // helper decodes: they are then found, not made, as it writes. The helper is hostile
    // at most to its own picture's pixels; the mapping is used once it has ended.
    void Prepare(qint64 bytes)
    {
        ForgetPrepared();
        m_preparedSize = size_t(pagesFor(bytes));
        m_prepared = mapShared(m_pixels, m_preparedSize);
    }

    // The prepared mapping, handed over.
    void* TakePrepared()
    {
        void* prepared = m_prepared;
        m_prepared = nullptr;
        return prepared;
    }

    // Ends the helper if it still runs and waits for its end.
    void End()
    {
        Stop(); // before its input ends, which would let it go on
        ForgetPrepared();
        closeFd(m_input);
        closeFd(m_output);
        closeFd(m_pixels);
    }

    // SIGTERM first: a helper in namespaces of its own then ends its inner process before
    // the one the program waits for, and leaves nothing for another to reap. SIGKILL
    // when it does not end at once.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        const int ended = int(syscall(SYS_pidfd_open, m_pid, 0));
        pollfd end{ended, POLLIN, 0};
        if (ended < 0 || kill(m_pid, SIGTERM) != 0 || poll(&end, 1, kStopMs) != 1)
            kill(m_pid, SIGKILL);
        if (ended >= 0)
            close(ended);
        Reap(0);
    }

    // Whether it has ended; reaps it if so (options 0 waits).
    bool Reap(int options)
    {
        if (m_pid <= 0)
            return true;
        int status = 0;
        pid_t got;
        do {
            got = waitpid(m_pid, &status, options);
        } while (got < 0 && errno == EINTR);
        if (got == 0)
            return false;
        m_status = got == m_pid ? status : -1;
        m_pid = 0;
        return true;
    }

    pid_t m_pid = 0;
    void* m_prepared = nullptr;
    size_t m_preparedSize = 0;
    int m_input = -1;
    int m_output = -1;
    int m_pixels = -1;
    int m_status = -1; // as waitpid gave it, once reaped
    QString m_program;

private:
    void ForgetPrepared()
    {
        if (m_prepared)
            munmap(m_prepared, m_preparedSize);
        m_prepared = nullptr;
    }

    bool Spawn(int input, int output, QString* why)
    {
        // What QProcess does too: a helper that closes its input ends a write with an
        // error, not this process with SIGPIPE.
        static std::once_flag ignorePipe;
        std::call_once(ignorePipe, [] {
            struct sigaction ignore {
            };
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGPIPE, &ignore, nullptr);
        });
        QByteArray path = QFile::encodeName(m_program);
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // Nothing of this process's signal state reaches the helper: SIGPIPE as the
        // system has it, no signal blocked.
        sigset_t none;
        sigset_t pipe;
        sigemptyset(&none);
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &pipe);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, m_pixels, ForeignDecoder::kPixelsFd);
        // Whatever else this process holds open without close-on-exec stays here.
        posix_spawn_file_actions_addclosefrom_np(&actions, ForeignDecoder::kPixelsFd + 1);
        char* const argv[] = {path.data(), nullptr};
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (failed != 0) {
            *why = QString::fromLocal8Bit(std::strerror(failed));
            return false;
        }
        m_pid = pid;
        return true;
    }
};

// What the helper said on its output, and how it ended.
struct Answer {
    QByteArray said; // the reply, after the size of a picture to come where it said one
    bool coming = false; // it said one
    bool damaged = false; // said more than any reply holds
    bool timedOut = false;
};

// Hands the file to the helper and reads what it says until it has ended; coming(head)
// runs once it says the size of the picture to come, false if that is unsound. A helper
// that says too much or anything unsound, or outlives the deadline, is killed.
template <typename Coming>
Answer exchange(Helper& helper, QByteArrayView data, const QDeadlineTimer& deadline, Coming&& coming)
{
    Answer answer;
    constexpr qsizetype kMostSaid = 2 * kHeaderSize + kMaxRefusalBytes;
    // The helper's end, without a wait that a signal could miss.
    const int ended = int(syscall(SYS_pidfd_open, helper.m_pid, 0));
    qsizetype given = 0;
    bool exited = false;
    bool outputOpen = true;
    if (data.isEmpty())
        closeFd(helper.m_input);
    while (!exited || outputOpen) {
        pollfd fds[3];
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            fds[count] = {fd, events, 0};
            return &fds[count++];
        };
        pollfd* in = helper.m_input >= 0 ? watch(helper.m_input, POLLOUT) : nullptr;
        pollfd* out = outputOpen ? watch(helper.m_output, POLLIN) : nullptr;
        pollfd* end = !exited && ended >= 0 ? watch(ended, POLLIN) : nullptr;
        int timeout = int(qMin<qint64>(deadline.remainingTime(), INT_MAX));
        if (exited)
            timeout = 0; // only what is already in the pipe: a child of the helper may hold it open
        else if (ended < 0)
            timeout = qMin(timeout, 5); // without a descriptor for its end, asked at short intervals
        const int ready = poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR) {
            qCWarning(lcDecoder, "Waiting for the picture decoder failed: %s", std::strerror(errno));
            answer.damaged = true;
            break;
        }
        if (in && (in->revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(helper.m_input, data.data() + given, size_t(data.size() - given));
            if (n > 0)
                given += n;
            if (given == data.size() || (n < 0 && errno != EAGAIN && errno != EINTR))
                closeFd(helper.m_input); // all of it, or the helper has stopped reading
        }
        if (out && (out->revents & (POLLIN | POLLERR | POLLHUP))) {
            char buffer[4096];
            const ssize_t n = read(helper.m_output, buffer, sizeof buffer);
            if (n > 0 && answer.said.size() + n > kMostSaid) {
                answer.damaged = true;
                break;
            }
            if (n > 0)
                answer.said.append(buffer, n);
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                outputOpen = false;
            if (!answer.coming && answer.said.size() >= kHeaderSize
                && getU32(answer.said.constData() + 4) == kKindComing) {
                answer.coming = true;
                if (!coming(QByteArrayView(answer.said).first(kHeaderSize))) {
                    answer.damaged = true;
                    break;
                }
                answer.said.remove(0, kHeaderSize);
            }
        }
        if (exited && ready == 0)
            outputOpen = false;
        if (!exited && (ended < 0 || (end && (end->revents & POLLIN))))
            exited = helper.Reap(WNOHANG);
        if (!exited && deadline.hasExpired()) {
            answer.timedOut = true;
            break;
        }
    }
    if (ended >= 0)
        close(ended);
    closeFd(helper.m_input);
    if (!exited)
        helper.Stop();
    return answer;
}

// The helper started ahead, and the settings that choose and bound helpers.
struct Helpers {
    std::mutex mutex;
    std::unique_ptr<Helper> waiting;
    QString pathOverride;
    int wallTimeoutOverride = 0;

    ~Helpers() { waiting.reset(); }
};

Helpers& helpers()
{
    static Helpers h;
    return h;
}

QString helperPathLocked()
{
    if (!helpers().pathOverride.isEmpty())
        return helpers().pathOverride;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(ForeignDecoder::kHelperName);
}

std::unique_ptr<Helper> takeWaiting()
{
    const std::lock_guard<std::mutex> lock(helpers().mutex);
    return std::move(helpers().waiting);
}

// Keeps one helper started for the next decode. It is started from the interface thread
// only: a helper ends with the thread that started it (its death signal is tied to that
// thread), and the threads of jobs end.
void startAhead(const QString& program)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // no thread known to outlive a helper started here
    // A decode on a job's thread leaves the next start to the window, which asks for one
    // when a picture may be loaded; a call posted from here would hand its captures over
    // through the event queue, an order that ThreadSanitizer cannot see.
    if (QThread::currentThread() != app->thread())
        return;
    Helpers& h = helpers();
    const std::lock_guard<std::mutex> lock(h.mutex);
    if (h.waiting || program != helperPathLocked())
        return;
    auto helper = std::make_unique<Helper>();
    QString why;
    if (helper->Start(program, &why))
        h.waiting = std::move(helper);
    else
        qCWarning(lcDecoder, "Could not start a picture decoder ahead: %s", qPrintable(why));
}

} // namespace

namespace ForeignDecoder {

static_assert(kPixelSeals == (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL));
static_assert(kPixelBytes >= PictureFile::kMaxPixels * 4 && kPixelBytes >= MetafileReader::kMaxMetafilePixels * 4);

namespace {

// Ends the helper started ahead once a setting has changed, outside the lock.
void settingChanged(std::unique_lock<std::mutex>& lock)
{
    std::unique_ptr<Helper> old = std::move(helpers().waiting);
    lock.unlock();
}

} // namespace

QString HelperPath()
{
    const std::lock_guard<std::mutex> lock(helpers().mutex);
    return helperPathLocked();
}

void SetHelperPath(const QString& path)
{
    std::unique_lock<std::mutex> lock(helpers().mutex);
    helpers().pathOverride = path;
    settingChanged(lock);
}

int WallTimeoutMs()
{
    const std::lock_guard<std::mutex> lock(helpers().mutex);
    return helpers().wallTimeoutOverride > 0 ? helpers().wallTimeoutOverride : kWallTimeoutMs;
}

void SetWallTimeoutMs(int ms)
{
    std::unique_lock<std::mutex> lock(helpers().mutex);
    helpers().wallTimeoutOverride = ms;
    settingChanged(lock);
}

void StartAhead()
{
    startAhead(HelperPath());
}

qint64 WaitingHelper()
{
    const std::lock_guard<std::mutex> lock(helpers().mutex);
    return helpers().waiting ? qint64(helpers().waiting->m_pid) : 0;
}

void EndWaitingHelper()
{
    takeWaiting().reset();
}

QByteArray EncodeReplyHead(const QImage& image, const QString& error)
{
    QByteArray reply(kHeaderSize, '\0');
    std::memcpy(reply.data(), kMagic, sizeof kMagic);
    if (image.isNull()) {
        // Cut to the length that StartBody accepts; a longer text would make the whole reply
        // damaged. The limit counts bytes, not characters.
        const QByteArray text = error.toUtf8().left(kMaxRefusalBytes);
        putU32(reply.data() + 4, kKindRefusal);
        putU32(reply.data() + 8, quint32(text.size()));
        // A refusal is complete here, text included; only a picture still needs its rows.
        return reply + text;
    }
    putU32(reply.data() + 4, kKindPicture);
    putU32(reply.data() + 8, quint32(image.width()));
    putU32(reply.data() + 12, quint32(image.height()));
    return reply;
}

QByteArray EncodeComing(QSize size)
{
    QByteArray note(kHeaderSize, '\0');
    std::memcpy(note.data(), kMagic, sizeof kMagic);
    putU32(note.data() + 4, kKindComing);
    putU32(note.data() + 8, quint32(size.width()));
    putU32(note.data() + 12, quint32(size.height()));
    return note;
}

QByteArray EncodeReply(const QImage& image, const QString& error)
{
    // A null image stays null through the conversion and so becomes a refusal carrying the error
    // text.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QByteArray reply = EncodeReplyHead(rgb, error);
    if (!rgb.isNull())
        reply.append(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes());
    return reply;
}

QImage ParseReply(QByteArrayView reply, QString* error, Outcome* outcome, Kind kind)
{
    Head head;
    if (!readHead(reply, kind, &head, error, outcome))
        return QImage();
    const QByteArrayView body = reply.sliced(kHeaderSize);
    if (body.size() != head.bodyBytes)
        return fail(error, outcome, tr("The picture decoder gave a damaged answer."));
    if (head.refusal)
        return refused(body.toByteArray(), error, outcome);
    QImage image(int(head.width), int(head.height), QImage::Format_RGB32);
    if (image.isNull())
        return noMemory(head, error, outcome);
    // RGB32 rows of any width are whole 32-bit words: the rows lie end to end.
    std::memcpy(image.bits(), body.data(), size_t(head.bodyBytes));
    return decoded(image, outcome);
}

QImage Decode(QByteArrayView data, QString* error, Outcome* outcome, Kind kind)
{
    if (data.size() > kMaxInputBytes)
        return fail(error, outcome, tr("The file is too large for the picture decoder."));
    const QString program = HelperPath();
    if (!QFileInfo(program).isExecutable())
        return fail(error, outcome, tr("The picture decoder %1 is missing.").arg(program));
    std::unique_ptr<Helper> helper = takeWaiting();
    // One started for another program, or one that has ended while it waited, is no use.
    if (helper && (helper->m_program != program || helper->Reap(WNOHANG)))
        helper.reset();
    if (!helper) {
        helper = std::make_unique<Helper>();
        QString why;
        if (!helper->Start(program, &why))
            return fail(error, outcome, tr("The picture decoder could not start: %1").arg(why));
    }
    // While this helper decodes, the memory gets its pages, then the next helper starts:
    // in that order, so that on two processors the pages are ready first.
    const auto coming = [&](QByteArrayView said) {
        Head head;
        if (!readHead(said, kind, &head, nullptr, nullptr, true))
            return false;
        helper->Prepare(head.bodyBytes);
        startAhead(program);
        return true;
    };
    const Answer answer = exchange(*helper, data, QDeadlineTimer(WallTimeoutMs()), coming);
    startAhead(program); // where the helper said no size ahead
    if (answer.timedOut) {
        fail(error, outcome, tr("The picture decoder took too long and was stopped."));
        if (outcome)
            *outcome = Outcome::TimedOut;
        return QImage();
    }
    if (answer.damaged)
        return fail(error, outcome, tr("The picture decoder gave a damaged answer."));
    const int status = helper->m_status;
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(error, outcome, tr("The picture decoder stopped without an answer."));
    // The output holds the head and a refusal's text, nothing more; a picture's pixels
    // are in the shared memory.
    Head head;
    if (!readHead(answer.said, kind, &head, error, outcome))
        return QImage();
    const qint64 said = kHeaderSize + (head.refusal ? head.bodyBytes : 0);
    if (answer.said.size() != said)
        return fail(error, outcome, tr("The picture decoder gave a damaged answer."));
    if (head.refusal)
        return refused(answer.said.sliced(kHeaderSize), error, outcome);
    const size_t preparedSize = helper->m_preparedSize;
    return mapPixels(helper->m_pixels, helper->TakePrepared(), preparedSize, head, error, outcome);
}

} // namespace ForeignDecoder
