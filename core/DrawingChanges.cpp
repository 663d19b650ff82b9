// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/DrawingChanges.h"

#include "core/AppState.h"

DrawingChanges& Changes()
{
    static DrawingChanges changes;
    return changes;
}

void AnnounceDrawingChange()
{
    Changes().Announce();
}
