// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <cstdint>
#include <functional>

namespace Clock {

constexpr int32_t kSecondsPerDay = 86400;

// Seconds since midnight, one-second resolution.
int32_t TimeOfDay();

// Tests replace the clock; an empty function restores the system clock.
void SetTimeOfDaySource(std::function<int32_t()> source);

// Seconds from start to end; a run that spans midnight counts on into the next day.
int32_t ElapsedSeconds(int32_t start, int32_t end);

} // namespace Clock
