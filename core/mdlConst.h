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

} // namespace mdlConst
