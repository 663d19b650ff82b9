// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

// The C library keeps what large work frees for its next allocations, in one heap per
// thread that allocated; a picture exported by every core leaves its pieces in all of them.
namespace FreeMemory {

// Gives every heap's free pages back to the system. For the end of large, rare work (an
// export, a document read or written), not for work that runs again at once: its pages
// would then be mapped afresh.
void ReturnToSystem();

// Keeps every thread's allocations in one heap, whose free pages ReturnToSystem can give
// back; for a process before it starts its threads.
void ShareOneHeap();

} // namespace FreeMemory
