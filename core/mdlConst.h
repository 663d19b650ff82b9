// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QString>
#include <QStringList>

namespace mdlConst {

// The program's entry: the main window, then the Colors window beside it, then the
// picture named on the command line, if any.
void Main(const QString& startFile = QString());

// The picture file named by the command line (program name first), or empty. Options
// the program does not know are left alone; "--" ends the options.
QString StartFile(const QStringList& arguments);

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
