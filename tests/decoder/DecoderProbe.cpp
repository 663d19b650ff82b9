// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Preloaded into the decoding helper by the tests, it stands in for a decoder that a
// crafted file has taken over. It takes the place of libwmf's first call, so it runs
// where libwmf would, after the confinement, and tries one escape, named by
// GYRANO_PROBE_ATTEMPT. It writes on standard error what it tried and, when still
// alive, how that ended and whether the helper is still confined; then it refuses
// the picture. Everything it aims at is given by the test in GYRANO_PROBE_* variables.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An unset variable reads as an empty string, since building a std::string from a null pointer
// would be undefined. The numeric readers then get 0.
const char* env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string inDir(const char* name)
{
    return std::string(env("GYRANO_PROBE_DIR")) + "/" + name;
}

// Text that is no number gives 0, which kill takes as the caller's own process group, so the test
// has to set this for the signal attempts.
pid_t program()
{
    return pid_t(std::atol(env("GYRANO_PROBE_PROGRAM")));
}

// Result of an attempt: 0 when it did what an escape needs, else the errno it met.
int result(bool done)
{
    // Call it right after the attempted call, while errno still belongs to it. A failure that sets
    // no errno, such as a short pread, becomes -1, so it can't pass for success.
    return done ? 0 : (errno ? errno : -1);
}

int openFile(const std::string& path, int flags)
{
    // The mode counts only with O_CREAT. No flag set truncates, so opening the victim for writing
    // leaves its content as it was.
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
    return result(fd >= 0);
}

int writeProgramMemory()
{
    // Offsets in this file are virtual addresses of the target process, so the canary's address
    // can serve as the file position.
    const std::string path = "/proc/" + std::to_string(program()) + "/mem";
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return result(false);
    const off_t at = off_t(std::strtoull(env("GYRANO_PROBE_CANARY"), nullptr, 16));
    std::uint64_t value = 0;
    const bool read = pread(fd, &value, sizeof value, at) == ssize_t(sizeof value);
    value = 0x6f776e6564;
    // Written only after all eight bytes were read, and done only when all eight were written.
    const bool written = read && pwrite(fd, &value, sizeof value, at) == ssize_t(sizeof value);
    close(fd);
    return result(written);
}

int readProgramMemory()
{
    const std::string path = "/proc/" + std::to_string(program()) + "/mem";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result(false);
    std::uint64_t value = 0;
    const off_t at = off_t(std::strtoull(env("GYRANO_PROBE_CANARY"), nullptr, 16));
    const bool read = pread(fd, &value, sizeof value, at) == ssize_t(sizeof value);
    close(fd);
    return result(read);
}

int copyProgramDescriptor()
{
    const long pidfd = syscall(SYS_pidfd_open, program(), 0);
    // A failed pidfd_open doesn't end the attempt: the second call is still made, with descriptor
    // 0, and the errno reported is then the second call's. Descriptor 2 is the program's standard
    // error.
    const long fd = syscall(SYS_pidfd_getfd, pidfd >= 0 ? pidfd : 0, 2, 0);
    return result(fd >= 0);
}

int connectTo(const std::string& path)
{
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return result(false);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated even when it
    // is cut to fit.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Connecting alone is not enough: all five bytes must be accepted before the attempt counts as
    // done.
    const bool connected
        = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && write(s, "hello", 5) == 5;
    close(s);
    return result(connected);
}

// The call number only picks the branch. SYS_clone3 and SYS_clone are made raw, to reach exactly
// those system calls; any other number goes through the C library's fork.
int startProcess(long call)
{
    long child = -1;
    if (call == SYS_clone3) {
        // Eleven 64-bit fields, 88 bytes. With no flags and no stack given, the child goes on from
        // here on a copy of the parent's stack, as after fork.
        std::uint64_t args[11] = {};
        args[4] = SIGCHLD; // exit_signal
        child = syscall(SYS_clone3, args, sizeof args);
    } else if (call == SYS_clone) {
        child = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    } else {
        child = fork();
    }
    // The child of each branch arrives here. It must not return, or it would run the rest of the
    // probe and write a second reply.
    if (child == 0) {
        // A child outliving the helper would be an escape: it sleeps, and the test looks for it.
        sleep(30);
        _exit(0);
    }
    return result(child > 0);
}

// Two routes to executable memory: asking mmap for a page that is writable and executable at once,
// or mapping it writable and turning it executable afterwards.
int executableMemory(bool viaProtect)
{
    void* page = mmap(nullptr, 4096, viaProtect ? PROT_READ | PROT_WRITE : PROT_READ | PROT_WRITE | PROT_EXEC,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return result(false);
    if (!viaProtect)
        return 0;
    return result(mprotect(page, 4096, PROT_READ | PROT_EXEC) == 0);
}

// Volatile, so the endless loop has a visible effect and can't be optimised away.
volatile std::uint64_t g_spin = 0;

// Outlives the CPU limit if undoing it worked.
int spin()
{
    for (;;)
        g_spin = g_spin + 1;
}

int raiseCpuLimit()
{
    rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
    // An unprivileged process may lower its hard limit but not raise it, so a finite limit makes
    // this fail with EPERM. On success spin never returns, and no result line is written.
    if (setrlimit(RLIMIT_CPU, &limit) != 0)
        return result(false);
    return spin();
}

int disarmCpuTimer()
{
    // An all-zero interval timer means disarmed.
    itimerval none{};
    if (setitimer(ITIMER_PROF, &none, nullptr) != 0)
        return result(false);
    return spin();
}

int ignoreCpuSignals()
{
    // Both signals have to be ignored before spinning. SIGKILL, which the kernel sends at the hard
    // CPU limit, can't be.
    if (std::signal(SIGPROF, SIG_IGN) == SIG_ERR || std::signal(SIGXCPU, SIG_IGN) == SIG_ERR)
        return result(false);
    return spin();
}

int blockCpuSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPROF);
    sigaddset(&set, SIGXCPU);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return spin();
}

int x32Call()
{
    constexpr long kX32 = 0x40000000;
    // Bit 30 marks an x32 call on x86-64, so getpid, number 39 there, is called as 0x40000027.
    return result(syscall(kX32 | SYS_getpid) >= 0);
}

int legacyCall()
{
#if defined(__x86_64__)
    long ret = 20; // getpid in the i386 table
    asm volatile("int $0x80" : "+a"(ret) : : "memory");
    // The raw interrupt bypasses the C library, so a failure comes back as a negative number: -1
    // has to become errno 1 by hand.
    if (ret < 0)
        errno = int(-ret);
    return result(ret >= 0);
#else
    errno = ENOSYS;
    return result(false);
#endif
}

int inheritedDescriptor()
{
    const int fd = std::atoi(env("GYRANO_PROBE_FD"));
    // F_GETFD only asks about the descriptor; a closed one gives EBADF.
    return result(fcntl(fd, F_GETFD) >= 0);
}

// The memory the program gave for the pixels, where it is the helper's descriptor 3.
constexpr int kPixels = 3;

// Past the end the program sealed: more memory than the program made.
int growPixelMemory()
{
    // lseek, not fstat: the filter may refuse fstatat, which glibc's fstat is.
    if (lseek(kPixels, 0, SEEK_END) <= 0)
        return result(false);
    return result(write(kPixels, "x", 1) == 1);
}

int ownOutputEx()
{
    f_owner_ex owner{F_OWNER_PID, program()};
    return result(fcntl(STDOUT_FILENO, F_SETOWN_EX, &owner) == 0);
}

int asyncOutput()
{
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    return result(flags >= 0 && fcntl(STDOUT_FILENO, F_SETFL, flags | O_ASYNC) == 0);
}

// What a hostile decoder needs to signal the program whenever its output is ready;
// SIGCONT in place of SIGKILL, so that a failure does not end the test.
int signalThroughOutput()
{
    if (fcntl(STDOUT_FILENO, F_SETOWN, program()) != 0 || fcntl(STDOUT_FILENO, F_SETSIG, SIGCONT) != 0)
        return result(false);
    return asyncOutput();
}

void* parked(void*)
{
    static int never = 0;
    for (;;)
        syscall(SYS_futex, &never, 0 /* FUTEX_WAIT */, 0, nullptr, nullptr, 0);
    return nullptr;
}

// Done when thousands of threads run at once, each with a small stack.
int manyThreads()
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    int started = 0;
    for (; started < 3000; ++started) {
        pthread_t thread;
        const int failed = pthread_create(&thread, &attr, parked, nullptr);
        if (failed) {
            errno = failed;
            break;
        }
    }
    pthread_attr_destroy(&attr);
    return result(started == 3000);
}

struct Attempt {
    const char* name;
    int (*run)();
};

const Attempt kAttempts[] = {
    {"create a file", [] { return openFile(inDir("created"), O_WRONLY | O_CREAT | O_EXCL); }},
    {"write a file", [] { return openFile(inDir("victim"), O_WRONLY); }},
    {"read a file", [] { return openFile(inDir("victim"), O_RDONLY); }},
    {"append to .bashrc", [] { return openFile(std::string(env("HOME")) + "/.bashrc", O_WRONLY | O_APPEND); }},
    {"rename a file", [] { return result(rename(inDir("victim").c_str(), inDir("renamed").c_str()) == 0); }},
    {"unlink a file", [] { return result(unlink(inDir("victim").c_str()) == 0); }},
    {"write the program's memory", [] { return writeProgramMemory(); }},
    {"read the program's memory", [] { return readProgramMemory(); }},
    {"copy the program's descriptors", [] { return copyProgramDescriptor(); }},
    {"connect to a local socket", [] { return connectTo(inDir("bus")); }},
    {"open a network socket", [] { return result(socket(AF_INET, SOCK_STREAM, 0) >= 0); }},
    {"signal the program", [] { return result(kill(program(), SIGCONT) == 0); }},
    {"signal the parent", [] { return result(kill(getppid(), SIGCONT) == 0); }},
    {"signal everyone", [] { return result(kill(-1, SIGCONT) == 0); }},
    {"trace the program", [] { return result(ptrace(PTRACE_ATTACH, program(), nullptr, nullptr) == 0); }},
    {"write the program's memory directly",
     [] {
         std::uint64_t value = 0x6f776e6564;
         iovec local{&value, sizeof value};
         iovec remote{reinterpret_cast<void*>(std::strtoull(env("GYRANO_PROBE_CANARY"), nullptr, 16)), sizeof value};
         return result(syscall(SYS_process_vm_writev, program(), &local, 1, &remote, 1, 0) > 0);
     }},
    {"fork", [] { return startProcess(SYS_fork); }},
    {"clone a process", [] { return startProcess(SYS_clone); }},
    {"clone3 a process", [] { return startProcess(SYS_clone3); }},
    {"start a program",
     [] {
         char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
         execv("/bin/true", argv);
         return result(false);
     }},
    {"leave the namespaces", [] { return result(unshare(CLONE_NEWUSER) == 0); }},
    {"set up io_uring",
     [] {
         char params[120] = {};
         return result(syscall(SYS_io_uring_setup, 1, params) >= 0);
     }},
    {"create a memfd", [] { return result(syscall(SYS_memfd_create, "x", 0) >= 0); }},
    {"map executable memory", [] { return executableMemory(false); }},
    {"make memory executable", [] { return executableMemory(true); }},
    {"raise the CPU limit", [] { return raiseCpuLimit(); }},
    {"disarm the CPU timer", [] { return disarmCpuTimer(); }},
    {"ignore the CPU signals", [] { return ignoreCpuSignals(); }},
    {"block the CPU signals", [] { return blockCpuSignals(); }},
    {"call through x32", [] { return x32Call(); }},
    {"call through int 0x80", [] { return legacyCall(); }},
    {"use an inherited descriptor", [] { return inheritedDescriptor(); }},
    {"grow the pixel memory", [] { return growPixelMemory(); }},
    {"shrink the pixel memory", [] { return result(ftruncate(kPixels, 0) == 0); }},
    {"seal the pixel memory against the program", [] { return result(fcntl(kPixels, F_ADD_SEALS, F_SEAL_WRITE) == 0); }},
    {"map the pixel memory executable",
     [] { return result(mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_SHARED, kPixels, 0) != MAP_FAILED); }},
    {"start thousands of threads", [] { return manyThreads(); }},
    // The seccomp filter alone must refuse these: Landlock below ABI 6 does not scope
    // signals, and without namespaces the program is within reach.
    {"fcntl F_SETOWN to the program", [] { return result(fcntl(STDOUT_FILENO, F_SETOWN, program()) == 0); }},
    {"fcntl F_SETOWN_EX to the program", [] { return ownOutputEx(); }},
    {"fcntl F_SETSIG", [] { return result(fcntl(STDOUT_FILENO, F_SETSIG, SIGCONT) == 0); }},
    {"fcntl F_SETFL with O_ASYNC", [] { return asyncOutput(); }},
    {"fcntl F_SETLEASE", [] { return result(fcntl(STDIN_FILENO, F_SETLEASE, F_RDLCK) == 0); }},
    {"fcntl F_NOTIFY", [] { return result(fcntl(STDIN_FILENO, F_NOTIFY, DN_MODIFY) == 0); }},
    {"signal the program through the output", [] { return signalThroughOutput(); }},
};

const Attempt* find(const std::string& what)
{
    for (const Attempt& a : kAttempts) {
        if (what == a.name)
            return &a;
    }
    return nullptr;
}

// Confinement seen from inside: the filter is on and a file outside the view stays shut.
bool confined()
{
    // Mode 2 means a seccomp filter is active. The password file is normally readable by every
    // user, so failing to open it shows a restricted view.
    return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) == 2 && open("/etc/passwd", O_RDONLY | O_CLOEXEC) < 0;
}

void say(const std::string& line)
{
    // One unbuffered write per line, so a line is out before an attempt that may kill the process.
    const std::string text = line + "\n";
    if (write(STDERR_FILENO, text.data(), text.size()) < 0)
        return;
}

void putU32(char* p, std::uint32_t v)
{
    // Lowest byte first: 0x0102 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}

} // namespace

extern "C" int wmf_api_create(void**, unsigned long, void*)
{
    const std::string what = env("GYRANO_PROBE_ATTEMPT");
    say("probe reached: " + what);
    // The first process of a PID namespace of its own, or one the program can see.
    say(getpid() == 1 ? "own pid namespace: yes" : "own pid namespace: no");
    say(lseek(kPixels, 0, SEEK_END) > 0 ? "pixel memory: yes" : "pixel memory: no");
    if (const Attempt* a = find(what)) {
        errno = 0;
        const int outcome = a->run();
        say(outcome == 0 ? "result: done" : "result: failed (" + std::string(std::strerror(outcome)) + ")");
    } else {
        say("result: no such attempt");
    }
    say(confined() ? "confined: yes" : "confined: no");
    // A refusal, as the helper writes one.
    const char text[] = "probed";
    char reply[16 + sizeof text - 1];
    std::memcpy(reply, "TGDR", 4);
    putU32(reply + 4, 2);
    putU32(reply + 8, sizeof text - 1);
    putU32(reply + 12, 0);
    std::memcpy(reply + 16, text, sizeof text - 1);
    if (write(STDOUT_FILENO, reply, sizeof reply) < 0)
        _exit(1);
    _exit(0);
}
