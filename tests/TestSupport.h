// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/resource.h>

// The whole file, or nothing when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's locale while it lives; the one before comes back afterwards.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QString& name)
    {
        QLocale::setDefault(QLocale(name));
    }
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
