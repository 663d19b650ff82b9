// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/UserChoices.h"

#include <QSettings>

#include <memory>

namespace UserChoices {

namespace {

// Stores on/off choices under fixed keys in the user's settings. The getters and setters go
// through Flag and SetFlag, which open the settings anew through Store, so no value is cached
// here. Changing a key string makes a choice already saved fall back to its default.
const QString kShowOutline = QStringLiteral("ShowOutline");
const QString kShowCircles = QStringLiteral("ShowCircles");

std::unique_ptr<QSettings> Store()
{
    // QSettings fixes its path on construction, so a new object per call follows a later setPath.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tesmar-gyrano"),
                                       QStringLiteral("tesmar-gyrano"));
}

bool Flag(const QString& key, bool unset)
{
    return Store()->value(key, unset).toBool();
}

void SetFlag(const QString& key, bool on)
{
    const auto store = Store();
    store->setValue(key, on);
    store->sync();
}

} // namespace

bool ShowOutline()
{
    return Flag(kShowOutline, true);
}

void SetShowOutline(bool on)
{
    SetFlag(kShowOutline, on);
}

bool ShowCircles()
{
    return Flag(kShowCircles, false);
}

void SetShowCircles(bool on)
{
    SetFlag(kShowCircles, on);
}

QString FileName()
{
    return Store()->fileName();
}

} // namespace UserChoices
