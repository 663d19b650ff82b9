// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/UserChoices.h"

#include <QSettings>

#include <memory>

namespace UserChoices {

namespace {

// Keeps choices in the user's own settings, opened anew through Store for each call, so that the
// functions here hold no copy that could go stale.
const QString kShowOutline = QStringLiteral("ShowOutline");

std::unique_ptr<QSettings> Store()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tesmar-gyrano"),
                                       QStringLiteral("tesmar-gyrano"));
}

} // namespace

bool ShowOutline()
{
    return Store()->value(kShowOutline, true).toBool();
}

void SetShowOutline(bool on)
{
    const auto store = Store();
    store->setValue(kShowOutline, on);
    // Writes the change out now instead of leaving it to the destructor.
    store->sync();
}

QString FileName()
{
    return Store()->fileName();
}

} // namespace UserChoices
