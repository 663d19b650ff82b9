// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QString>

// Choices the user makes once and finds again at the next start, kept with QSettings in
// the user's configuration folder. Tests point QSettings::setPath at a folder of their own.
namespace UserChoices {

// Whether the outline of the next run is shown over the canvas; on until switched off.
bool ShowOutline();
void SetShowOutline(bool on);

// Whether the circles are shown over the canvas while a run draws; off until switched on.
bool ShowCircles();
void SetShowCircles(bool on);

// The settings file, for tests and the manual page.
QString FileName();

} // namespace UserChoices
