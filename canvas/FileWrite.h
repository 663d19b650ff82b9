// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace FileWrite {

// Writes a whole file through a temporary file that replaces the old one only once
// every byte, the last buffered ones included, has reached the disk. In a folder
// that takes no new files the existing file is written in place instead, which is
// then the only way to write it. `write` puts the bytes and returns false on any
// failed write. On failure the temporary file is removed, and *error (when given)
// names the file and the reason.
bool WriteWholeFile(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error = nullptr);

enum class InPlace { Allowed, Refused };

// The mechanism under WriteWholeFile. `write` may name a reason of its own for its
// failure, which *why keeps unless the file reports an error; otherwise *why is the
// file's reason. With InPlace::Refused a folder that takes no new files is a failure,
// so that an old file is never written over.
bool Write(const QString& path, InPlace inPlace, const std::function<bool(QIODevice&, QString& why)>& write,
           QString& why);

} // namespace FileWrite
