// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/DrawingDocument.h"

namespace DrawingDocuments {

QString Suffix()
{
    return QStringLiteral(".gyrano");
}

bool IsDocumentName(const QString& fileName)
{
    return fileName.endsWith(Suffix(), Qt::CaseInsensitive);
}

} // namespace DrawingDocuments
