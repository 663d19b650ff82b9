// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The picture decoder's wall-clock limit in tests: a loaded machine never turns a decode
// into a failure. Only a test of the limit itself sets a small one.
constexpr int kTestDecoderWallMs = 120000;

// The whole file, or nothing when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a whole file; false when it cannot be written.
inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The picture as a file of this format ("PNG", "JPEG"); empty when it cannot be written.
inline QByteArray EncodedAs(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, format) ? bytes : QByteArray();
}

// A stand-in program: a shell script with this body, made executable. Its path, or
// empty when it cannot be written.
inline QString WriteScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The program's locale while it lives; the one before comes back afterwards.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~ScopedLocale() { QLocale::setDefault(m_old); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale m_old;
};

// Numbers as the program writes them: ASCII, with the locale's decimal separator.
inline QString LocalNumber(QString ascii)
{
    return ascii.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

inline QStringList LocalNumbers(QStringList ascii)
{
    for (QString& text : ascii)
        text = LocalNumber(text);
    return ascii;
}

// While it lives, no file can grow beyond a few kilobytes: writes fail as on a full
// disk, for root too, without the signal that would end the test.
class DiskFull
{
public:
    explicit DiskFull(rlim_t bytes = 4096)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = m_old;
        full.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &full) == 0;
    }
    ~DiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

    bool Active() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

// While it lives, the folder takes no new files while the files in it keep their own
// permissions. Root is not bound by permissions, so root meanwhile acts as the
// unprivileged owner of the folder and its files.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        m_asRoot = geteuid() == 0;
        bool ok = true;
        if (m_asRoot) {
            ok = chown(m_path.constData(), kNobody, kNobody) == 0;
            for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden))
                ok = ok && chown(QFile::encodeName(path + QLatin1Char('/') + name).constData(), kNobody, kNobody) == 0;
        }
        ok = ok && chmod(m_path.constData(), 0555) == 0;
        m_ok = ok && (!m_asRoot || seteuid(kNobody) == 0);
    }
    ~ReadOnlyFolder()
    {
        if (m_asRoot && seteuid(0) != 0)
            std::abort();
        chmod(m_path.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Active() const { return m_ok; }

private:
    static constexpr uid_t kNobody = 65534;
    QByteArray m_path;
    bool m_asRoot = false;
    bool m_ok = false;
};
