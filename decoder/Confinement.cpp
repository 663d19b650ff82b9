// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "decoder/Confinement.h"

#include "canvas/ForeignDecoder.h"

#include <QByteArray>
#include <QLibraryInfo>

#include <fontconfig/fontconfig.h>
#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Landlock, as far as ABI 6; Debian's kernel headers stop at ABI 2.
constexpr int kLandlockCreateVersion = 1;
constexpr int kLandlockRulePathBeneath = 1;
constexpr quint64 kFsExecute = 1ULL << 0;
constexpr quint64 kFsReadFile = 1ULL << 2;
constexpr quint64 kFsReadDir = 1ULL << 3;
constexpr quint64 kFsAbi1 = (1ULL << 13) - 1; // execute up to make-symlink
constexpr quint64 kFsRefer = 1ULL << 13; // ABI 2
constexpr quint64 kFsTruncate = 1ULL << 14; // ABI 3
constexpr quint64 kFsIoctlDev = 1ULL << 15; // ABI 5
constexpr quint64 kNetBindTcp = 1ULL << 0; // ABI 4
constexpr quint64 kNetConnectTcp = 1ULL << 1;
constexpr quint64 kScopeAbstractUnixSocket = 1ULL << 0; // ABI 6
constexpr quint64 kScopeSignal = 1ULL << 1;

struct LandlockRuleset {
    quint64 handledAccessFs = 0;
    quint64 handledAccessNet = 0;
    quint64 scoped = 0;
};

struct __attribute__((packed)) LandlockPathBeneath {
    quint64 allowedAccess = 0;
    qint32 parentFd = -1;
};

constexpr uid_t kNobody = 65534;

// Flags every thread glibc starts carries; a clone without them is a new process.
constexpr quint64 kThreadFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM;
constexpr quint64 kNotForThreads = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER
                                   | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWTIME | CLONE_PARENT | CLONE_PTRACE
                                   | CLONE_VFORK | CLONE_PIDFD | CLONE_UNTRACED;
constexpr quint64 kWritingOpen = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);

// Set by Enter in the decoding process: it runs in a user namespace of its own.
bool g_ownUserNamespace = false;

// The memory for the pixels, where the program gave it; -1 without.
int g_pixels = -1;

// Keeps only the memory the program made for the pixels: sealed as it seals it and of
// its size, so that no descriptor the helper merely inherited passes for it. Asked here,
// before the filter, which may refuse fstat (it is fstatat in glibc).
bool CloseInherited()
{
    const int pixels = ForeignDecoder::kPixelsFd;
    struct stat st;
    const bool given = fcntl(pixels, F_GET_SEALS) == ForeignDecoder::kPixelSeals && fstat(pixels, &st) == 0
                       && st.st_size == ForeignDecoder::kPixelBytes;
    const unsigned first = unsigned(given ? pixels + 1 : pixels);
    g_pixels = given ? pixels : -1;
    if (syscall(SYS_close_range, first, ~0U, 0U) == 0)
        return true;
    if (errno != ENOSYS)
        return false;
    const long last = sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < last; ++fd)
        close(int(fd));
    return true;
}

// The process the helper's life is tied to: the program, or in a PID namespace the
// outer process, whose end closes the pipe it holds the other end of.
pid_t g_parent = 0;
int g_lifeline = -1;

// Asked again after each change of credentials, which clears the request; the check
// after it catches a parent that ended before.
bool TieToParent()
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0)
        return false;
    if (g_lifeline < 0)
        return getppid() == g_parent;
    pollfd alive{g_lifeline, POLLIN, 0};
    return poll(&alive, 1, 0) == 0;
}

// Where the system grants them: as root without a user namespace (a chroot has
// none), otherwise inside one.
bool OwnNamespaces(bool* userNamespace)
{
    constexpr int kFlags = CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC;
    *userNamespace = false;
    if (geteuid() == 0 && unshare(kFlags) == 0)
        return true;
    *userNamespace = true;
    return unshare(CLONE_NEWUSER | kFlags) == 0;
}

class Filter
{
public:
    explicit Filter(uint32_t defaultAction)
        : m_ctx(seccomp_init(defaultAction))
    {
        m_ok = m_ctx && seccomp_attr_set(m_ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0;
    }
    ~Filter()
    {
        if (m_ctx)
            seccomp_release(m_ctx);
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    void Add(uint32_t action, int call, std::initializer_list<scmp_arg_cmp> args = {})
    {
        // A call this architecture does not have needs no rule.
        if (call < 0)
            return;
        const std::vector<scmp_arg_cmp> list(args);
        if (m_ok && seccomp_rule_add_array(m_ctx, action, call, unsigned(list.size()), list.data()) != 0)
            m_ok = false;
    }
    void Allow(std::initializer_list<int> calls)
    {
        for (int call : calls)
            Add(SCMP_ACT_ALLOW, call);
    }
    bool Load() { return m_ok && seccomp_load(m_ctx) == 0; }

private:
    scmp_filter_ctx m_ctx;
    bool m_ok = false;
};

pid_t g_inner = 0;

// SIGTERM from the program ends the inner process first, so that the outer one, waiting
// for it, ends last: the program then waits for the helper and nothing is left over.
void endInner(int)
{
    kill(g_inner, SIGKILL);
}

// The outer process of a namespaced helper only waits for the inner one; the program
// sees the inner one's end as the helper's. SIGTERM is blocked on entry; mask is the
// signal mask to restore.
[[noreturn]] void waitAndEndAlike(pid_t child, const sigset_t& mask)
{
    g_inner = child;
    struct sigaction end {
    };
    end.sa_handler = endInner;
    sigemptyset(&end.sa_mask);
    sigaction(SIGTERM, &end, nullptr);
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    if (g_pixels >= 0)
        close(g_pixels);
    Filter filter(SCMP_ACT_KILL_PROCESS);
    filter.Allow({SCMP_SYS(wait4), SCMP_SYS(waitid), SCMP_SYS(exit_group), SCMP_SYS(exit), SCMP_SYS(rt_sigreturn),
                  SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(getpid), SCMP_SYS(gettid),
                  SCMP_SYS(restart_syscall),
                  // What the C library and the sanitizers do on the way out.
                  SCMP_SYS(sigaltstack), SCMP_SYS(munmap), SCMP_SYS(madvise), SCMP_SYS(futex), SCMP_SYS(write)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(mmap), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    const scmp_datum_t self = scmp_datum_t(getpid());
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, self)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(kill), {SCMP_A0(SCMP_CMP_EQ, self)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(kill),
               {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(child)), SCMP_A1(SCMP_CMP_EQ, SIGKILL)});
    // Without its own filter it still only waits: the inner process refuses to decode
    // if the system denies it a filter too.
    filter.Load();
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            _exit(6);
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
        _exit(128 + WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
}

// Threads the helper may start beyond what its user runs already: the decoders' and
// Qt's few, one per CPU for the thread pool, not thousands.
rlim_t ThreadAllowance()
{
    cpu_set_t cpus;
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 64;
    return rlim_t(64 + count);
}

// Tasks of this real user, which the kernel counts against RLIMIT_NPROC; -1 when
// they cannot be counted.
long TasksOfThisUser()
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    const uid_t self = getuid();
    long tasks = 0;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        struct stat st;
        if (fstatat(dirfd(proc), entry->d_name, &st, 0) != 0 || st.st_uid != self)
            continue;
        char path[sizeof entry->d_name + 16];
        snprintf(path, sizeof path, "/proc/%s/task", entry->d_name);
        if (DIR* task = opendir(path)) {
            while (const dirent* t = readdir(task))
                tasks += t->d_name[0] != '.';
            closedir(task);
        }
    }
    closedir(proc);
    return tasks;
}

// In a user namespace of its own the kernel counts only the helper's tasks; otherwise
// all of its user's, so the limit starts from what that user runs now.
bool LimitThreads()
{
    rlim_t limit = ThreadAllowance();
    if (!g_ownUserNamespace) {
        const long tasks = TasksOfThisUser();
        if (tasks < 0)
            return false;
        limit += rlim_t(tasks);
    }
    rlimit current{};
    if (getrlimit(RLIMIT_NPROC, &current) != 0)
        return false;
    if (current.rlim_max < limit)
        limit = current.rlim_max;
    const rlimit lowered{limit, limit};
    return setrlimit(RLIMIT_NPROC, &lowered) == 0;
}

bool DropPrivileges()
{
    // Root without a user namespace becomes nobody; any process keeps no capabilities.
    if (!g_ownUserNamespace && geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0
            || setresuid(kNobody, kNobody, kNobody) != 0)
            return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2] = {};
    return syscall(SYS_capset, &header, none) == 0;
}

void AppendFontconfig(QByteArrayList* paths, FcStrList* list)
{
    if (!list)
        return;
    while (FcChar8* s = FcStrListNext(list))
        paths->append(QByteArray(reinterpret_cast<const char*>(s)));
    FcStrListDone(list);
}

// What the decoders may still read once they run: fonts, fontconfig's
// configuration and caches, Qt's plugins, glibc's character set converters.
QByteArrayList ReadablePaths()
{
    QByteArrayList paths;
    FcConfig* config = FcConfigGetCurrent();
    AppendFontconfig(&paths, FcConfigGetFontDirs(config));
    AppendFontconfig(&paths, FcConfigGetCacheDirs(config));
    AppendFontconfig(&paths, FcConfigGetConfigDirs(config));
    AppendFontconfig(&paths, FcConfigGetConfigFiles(config));
    paths << QByteArray("/etc/fonts") << QByteArray("/usr/share/fontconfig");
    paths << QLibraryInfo::path(QLibraryInfo::PluginsPath).toLocal8Bit();
    paths << (QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/gconv")).toLocal8Bit();
    return paths;
}

// The Landlock ABI the kernel offers, 0 where it has none, -1 on an error.
int LandlockAbi()
{
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, kLandlockCreateVersion);
    if (abi >= 0)
        return int(abi);
    return errno == ENOSYS || errno == EOPNOTSUPP ? 0 : -1;
}

bool RestrictFiles(int abi, const QByteArrayList& readable)
{
    LandlockRuleset ruleset;
    ruleset.handledAccessFs
        = kFsAbi1 | (abi >= 2 ? kFsRefer : 0) | (abi >= 3 ? kFsTruncate : 0) | (abi >= 5 ? kFsIoctlDev : 0);
    size_t size = sizeof(quint64);
    if (abi >= 4) {
        ruleset.handledAccessNet = kNetBindTcp | kNetConnectTcp;
        size = 2 * sizeof(quint64);
    }
    if (abi >= 6) {
        ruleset.scoped = kScopeAbstractUnixSocket | kScopeSignal;
        size = sizeof ruleset;
    }
    const int fd = int(syscall(SYS_landlock_create_ruleset, &ruleset, size, 0));
    if (fd < 0)
        return false;
    bool ok = true;
    for (const QByteArray& path : readable) {
        const int dir = open(path.constData(), O_PATH | O_CLOEXEC);
        if (dir < 0)
            continue; // nothing there to read
        struct stat st;
        LandlockPathBeneath rule;
        rule.parentFd = dir;
        rule.allowedAccess = fstat(dir, &st) == 0 && S_ISDIR(st.st_mode) ? kFsReadFile | kFsReadDir : kFsReadFile;
        ok = ok && syscall(SYS_landlock_add_rule, fd, kLandlockRulePathBeneath, &rule, 0) == 0;
        close(dir);
    }
    ok = ok && syscall(SYS_landlock_restrict_self, fd, 0) == 0;
    close(fd);
    return ok;
}

// What decoding needs once the libraries are set up, and nothing else.
bool AllowOnlyDecoding(bool files)
{
    Filter filter(SCMP_ACT_KILL_PROCESS);
    filter.Allow({// Standard input and output; descriptors the libraries hold.
                  SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(write), SCMP_SYS(writev),
                  SCMP_SYS(close), SCMP_SYS(lseek), SCMP_SYS(fstat), SCMP_SYS(eventfd2),
                  // Memory.
                  SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise),
                  // Threads and their locks.
                  SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_yield),
                  SCMP_SYS(sched_getaffinity), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
                  SCMP_SYS(restart_syscall), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getuid), SCMP_SYS(geteuid),
                  SCMP_SYS(getgid), SCMP_SYS(getegid),
                  // Clocks and randomness.
                  SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(clock_nanosleep),
                  SCMP_SYS(nanosleep), SCMP_SYS(getrandom), SCMP_SYS(sysinfo), SCMP_SYS(uname),
                  // The end.
                  SCMP_SYS(exit), SCMP_SYS(exit_group)});
    // Descriptor flags and locks; nothing that makes the kernel signal another process
    // (an owner, a signal, asynchronous output, leases, directory notices).
    for (int command : {F_GETFD, F_SETFD, F_GETFL, F_GETLK, F_SETLK, F_SETLKW, F_OFD_GETLK, F_OFD_SETLK, F_OFD_SETLKW})
        filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command))});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(fcntl),
               {SCMP_A1(SCMP_CMP_EQ, F_SETFL), SCMP_A2(SCMP_CMP_MASKED_EQ, O_ASYNC, 0)});
    // Mappings and protections never executable.
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(mmap), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(mprotect), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    // glibc falls back to clone, whose flags a filter can read, where clone3 is missing.
    filter.Add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(clone),
               {SCMP_A0(SCMP_CMP_MASKED_EQ, kThreadFlags | kNotForThreads, kThreadFlags)});
    // Signals only to itself; the CPU time limit's handlers stay.
    const scmp_datum_t self = scmp_datum_t(getpid());
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, self)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(kill), {SCMP_A0(SCMP_CMP_EQ, self)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(rt_sigaction), {SCMP_A0(SCMP_CMP_LT, SIGXCPU)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(rt_sigaction), {SCMP_A0(SCMP_CMP_EQ, SIGXFSZ)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(rt_sigaction), {SCMP_A0(SCMP_CMP_EQ, SIGVTALRM)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(rt_sigaction), {SCMP_A0(SCMP_CMP_GT, SIGPROF)});
    // Limits may be read, never set; names only for threads.
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), {SCMP_A2(SCMP_CMP_EQ, 0)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, PR_GET_NAME)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, PR_GET_SECCOMP)});
    filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(ioctl), {SCMP_A1(SCMP_CMP_EQ, TCGETS)});
    if (files) {
        // Reading only; Landlock decides what.
        filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(openat), {SCMP_A2(SCMP_CMP_MASKED_EQ, kWritingOpen, 0)});
        filter.Add(SCMP_ACT_ALLOW, SCMP_SYS(open), {SCMP_A1(SCMP_CMP_MASKED_EQ, kWritingOpen, 0)});
        filter.Allow({SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(fstatfs), SCMP_SYS(access), SCMP_SYS(faccessat),
                      SCMP_SYS(faccessat2), SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getdents64),
                      SCMP_SYS(fadvise64)});
    } else {
        // Without Landlock nothing beyond what set-up opened can be read.
        for (int call : {SCMP_SYS(openat), SCMP_SYS(open), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(access),
                         SCMP_SYS(faccessat), SCMP_SYS(faccessat2), SCMP_SYS(readlink), SCMP_SYS(readlinkat)})
            filter.Add(SCMP_ACT_ERRNO(EACCES), call);
    }
    filter.Add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2));
#if defined(GYRANO_SANITIZED)
    // The sanitizers probe whether memory is readable by writing it into a pipe.
    filter.Allow({SCMP_SYS(pipe2), SCMP_SYS(pipe)});
#endif
    return filter.Load();
}

// A layer the tests turn off, to show that each of the others holds by itself. Only the
// helper built for those tests reads the switch; the program's own helper has none.
bool LayerOff(const char* layer)
{
#if defined(GYRANO_CONFINEMENT_SWITCHES)
    const char* off = getenv("GYRANO_CONFINEMENT_OFF");
    return off != nullptr && strstr(off, layer) != nullptr;
#else
    (void)layer;
    return false;
#endif
}

} // namespace

namespace Confinement {

bool Enter()
{
    g_parent = getppid();
    if (!CloseInherited())
        return false;
    bool userNamespace = false;
    // Without them, as where the system allows none.
    const bool namespaces = !LayerOff("namespaces") && OwnNamespaces(&userNamespace);
    if (!TieToParent())
        return false;
    if (!namespaces)
        return true; // seccomp and Landlock stand in for the namespaces
    // The first process of the new PID namespace decodes; killing it ends the namespace.
    int lifeline[2];
    if (pipe2(lifeline, O_CLOEXEC) != 0)
        return false;
    // Until the outer process knows whom to end on SIGTERM.
    sigset_t term;
    sigset_t mask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &mask);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child > 0) {
        close(lifeline[0]);
        waitAndEndAlike(child, mask);
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    close(lifeline[1]);
    g_lifeline = lifeline[0];
    g_ownUserNamespace = userNamespace;
    return TieToParent();
}

int PixelMemory()
{
    return g_pixels;
}

bool Lock()
{
    // Without it, as on a kernel that has none: the filter then refuses opening files.
    const int abi = LayerOff("landlock") ? 0 : LandlockAbi();
    if (abi < 0)
        return false;
    const QByteArrayList readable = abi > 0 ? ReadablePaths() : QByteArrayList();
    if (!DropPrivileges() || !LimitThreads() || !TieToParent())
        return false;
    if (g_lifeline >= 0)
        close(g_lifeline);
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && (abi == 0 || RestrictFiles(abi, readable))
           && AllowOnlyDecoding(abi > 0);
}

} // namespace Confinement
