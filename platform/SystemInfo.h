// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Finding and starting the desktop's system-information tool.
namespace SystemInfo {

// Program names of system-information tools, in the order they are looked for: the
// installed desktop applications filed under both System and Monitor.
QStringList ToolNames();
// Replaces the list; an empty list brings back the desktop's own.
void SetToolNames(const QStringList& names);

// The full path of the first tool of ToolNames() found on PATH; empty when none is.
QString FindTool();

// Starts the program without waiting for it, with no arguments and no shell.
// False when it cannot be started.
bool StartProgram(const QString& program);

// A scripted start for tests: receives the program instead of a real start.
using Starter = std::function<bool(const QString& program)>;
// Replaces real starts; an empty starter brings them back.
void SetStarter(Starter starter);

} // namespace SystemInfo
