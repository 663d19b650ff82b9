// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/SystemInfo.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace SystemInfo {

namespace {
// Graphical tools that show the system's hardware and software summary and
// need no arguments, dedicated viewers before desktop monitors.
const QStringList& BuiltInNames()
{
    static const QStringList names{
        QStringLiteral("hardinfo2"),
        QStringLiteral("hardinfo"),
        QStringLiteral("kinfocenter"),
        QStringLiteral("xfce4-about"),
        QStringLiteral("gnome-system-monitor"),
        QStringLiteral("mate-system-monitor"),
    };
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
    return CurrentNames().isEmpty() ? BuiltInNames() : CurrentNames();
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
