// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/Clock.h"

#include <QTime>

namespace Clock {

namespace {
// Reads the time of day from a replaceable source, or from the system clock while none is set, and
// measures spans.
std::function<int32_t()>& Source()
{
    static std::function<int32_t()> source;
    return source;
}
} // namespace

int32_t TimeOfDay()
{
    if (Source())
        return Source()();
    return QTime::currentTime().msecsSinceStartOfDay() / 1000;
}

void SetTimeOfDaySource(std::function<int32_t()> source)
{
    Source() = std::move(source);
}

int32_t ElapsedSeconds(int32_t start, int32_t end)
{
    int32_t elapsed = end - start;
    // From 86390 to 10 the difference is -86380, which becomes 20 seconds.
    if (elapsed < 0)
        elapsed += kSecondsPerDay;
    return elapsed;
}

} // namespace Clock
