// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

// Confines the decoding helper in two steps around the set-up of its libraries.
// Both fail closed: a false return means the helper must decode nothing.
namespace Confinement {

// First thing in main, before any library starts: closes every descriptor but
// 0, 1, 2 and the program's memory for the pixels, ties the helper's life to the program's, and moves it into PID,
// network and IPC namespaces of its own where the system allows them. With
// namespaces the helper forks: the outer process only waits and ends as the
// inner one ended, so this returns in the process that decodes.
bool Enter();

// The descriptor of the memory for the pixels that Enter kept, -1 where the helper was
// given none.
int PixelMemory();

// Once the libraries are set up: no privileges, a read-only view of what they
// read (fonts, fontconfig, Qt's plugins) through Landlock, and an allow-list of
// system calls. Where the kernel lacks Landlock, opening files is denied instead.
bool Lock();

} // namespace Confinement
