// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace SystemInfo {

namespace {
// The keys of a desktop entry file's main group.
QHash<QString, QString> ReadDesktopEntry(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > (1 << 20))
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inEntry && equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// The desktop's own record of installed programs stands in for a registry: the
// application entries that call themselves system monitors or information tools.
QStringList DesktopToolNames()
{
    QStringList names;
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& folder : folders) {
        const QFileInfoList entries
            = QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QHash<QString, QString> desktop = ReadDesktopEntry(entry.filePath());
            if (desktop.value(QStringLiteral("Type")) != QLatin1String("Application")
                || desktop.value(QStringLiteral("NoDisplay")) == QLatin1String("true"))
                continue;
            const QStringList categories
                = desktop.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (!categories.contains(QLatin1String("System")) || !categories.contains(QLatin1String("Monitor")))
                continue;
            // Only the program itself is taken, never the entry's arguments.
            QString program = desktop.value(QStringLiteral("TryExec")).trimmed();
            if (program.isEmpty())
                program = desktop.value(QStringLiteral("Exec")).trimmed().section(QLatin1Char(' '), 0, 0);
            program = QFileInfo(program).fileName();
            if (!program.isEmpty() && !program.contains(QLatin1Char('%')) && !names.contains(program))
                names << program;
        }
    }
    return names;
}

QStringList& CurrentNames()
{
    static QStringList names;
    return names;
}

Starter& CurrentStarter()
{
    static Starter starter;
    return starter;
}
} // namespace

QStringList ToolNames()
{
    return CurrentNames().isEmpty() ? DesktopToolNames() : CurrentNames();
}

void SetToolNames(const QStringList& names)
{
    CurrentNames() = names;
}

QString FindTool()
{
    for (const QString& name : ToolNames()) {
        // Only bare program names are looked up on PATH; anything with a path in it is skipped.
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            continue;
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool StartProgram(const QString& program)
{
    if (CurrentStarter())
        return CurrentStarter()(program);
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(program, {});
}

void SetStarter(Starter starter)
{
    CurrentStarter() = std::move(starter);
}

} // namespace SystemInfo
