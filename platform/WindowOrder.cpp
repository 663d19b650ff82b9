// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/WindowOrder.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>

namespace WindowOrder {

namespace {
constexpr const char* kUntiedProperty = "gyranoUntiedWindow";
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void AppearLast(QWidget* last, QWidget* first)
{
    if (!OnWayland() || !last || !first)
        return;
    // Hidden, each window gives up its surface; `first` then comes back without a tie
    // to `last`, which would hand it the keyboard whenever `last` is activated.
    last->hide();
    first->hide();
    first->show();
    first->setProperty(kUntiedProperty, true);
    last->show();
}

void Raise(QWidget* window)
{
    if (OnWayland() && window->property(kUntiedProperty).toBool()) {
        window->setProperty(kUntiedProperty, QVariant());
        window->hide();
        window->show();
    }
    window->raise();
}

} // namespace WindowOrder
