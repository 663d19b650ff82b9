// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/EventPump.h"

#include <QCoreApplication>

namespace EventPump {

namespace {
std::function<void()>& Hook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void PumpEvents()
{
    QCoreApplication::processEvents();
    if (Hook()) {
        // A copy, so the hook may remove itself.
        const std::function<void()> hook = Hook();
        hook();
    }
}

void SetHook(std::function<void()> hook)
{
    Hook() = std::move(hook);
}

} // namespace EventPump
