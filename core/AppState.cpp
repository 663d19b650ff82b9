// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/AppState.h"

#include <algorithm>

// Holds the one shared state, built on first use, and sizes its History.
ApplicationState& App()
{
    static ApplicationState state;
    return state;
}

void RedimHistory(int32_t upper, bool keep)
{
    auto& history = App().History;
    // A negative upper still leaves slot 0.
    const int32_t size = std::max<int32_t>(upper, 0) + 1;
    if (!keep)
        history.clear();
    history.resize(size);
}
