// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <functional>

namespace EventPump {

// Lets all pending window events run once, then the test hook if one is set.
void PumpEvents();

// Tests act "between two turns" through this hook; an empty function removes it.
void SetHook(std::function<void()> hook);

} // namespace EventPump
