// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace mdlConst {

// The program's entry: the main window, then the Colors window beside it, then the
// picture named on the command line, if any.
void Main(const QString& startFile = QString());

// What the command line (program name first) asks for. Options the program does not know
// are left alone, as Qt's own are; "--" ends the options.
struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    // The picture or document to open, or empty.
    QString file;
    // For Refuse: what was wrong, one line.
    QString error;
};
CommandLine ReadCommandLine(const QStringList& arguments);

// The picture file named by the command line, or empty.
QString StartFile(const QStringList& arguments);

// Whether a window can be opened: a display named by DISPLAY or WAYLAND_DISPLAY, or a
// platform chosen by QT_QPA_PLATFORM or -platform.
bool DisplayReachable(const QStringList& arguments);
// The one line said when there is none.
QString NoDisplayText();

// Answers a command line that opens no window: usage, the version, a refusal or the lack
// of a display, on the standard output or error. Needs a QCoreApplication; returns the
// exit status.
int AnswerWithoutWindow(const CommandLine& line, bool displayReachable);

// The program's icon at the sizes it is drawn in: decoded, never rendered, since a window
// system that takes icons by size would render a scalable one at each size for each window.
QIcon ProgramIcon();

// Application-wide settings made before any window: fonts, the screen's twips per pixel
// and the picture decoders' limits.
void PrepareApplication();

// The size of the program's font, points: the design's 8.25 unless the desktop's font is
// larger than the 9 points a desktop without font settings gives.
constexpr double kDesignFontPoints = 8.25;
double LayoutFontPoints(double desktopPoints);

// Gives the program its font at this size and scales the layout with it, as a higher dpi
// would: at the design's size the twips per pixel are the screen's own.
void SetLayoutFont(double points);

} // namespace mdlConst
