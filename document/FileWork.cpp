// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/FileWork.h"

#include "canvas/PictureFile.h"
#include "document/DocumentFile.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>
#include <utility>

namespace FileWork {

namespace {

std::mutex& GateMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Touched only with GateMutex held, since one thread may set the gate while another passes it.
std::function<void()>& Gate()
{
    static std::function<void()> gate;
    return gate;
}

} // namespace

void SetGate(std::function<void()> gate)
{
    const std::lock_guard<std::mutex> lock(GateMutex());
    Gate() = std::move(gate);
}

void PassGate()
{
    // The gate is copied under the lock and called after its release. A gate may block for long,
    // and holding the mutex meanwhile would stall SetGate and other threads passing.
    std::function<void()> gate;
    {
        const std::lock_guard<std::mutex> lock(GateMutex());
        gate = Gate();
    }
    if (gate)
        gate();
}

namespace {

// A failed save is told by the window; the log keeps the file it was.
Saved Logged(Saved result, const QString& path)
{
    if (!result.saved)
        qCWarning(lcDocument) << "Saving" << path << "failed:" << result.error;
    return result;
}

} // namespace

Saved SaveDocument(const DrawingDocument& document, const QString& path)
{
    Saved result;
    // With default options the underlay is embedded and the file name is not kept.
    result.saved = DocumentFile::Save(document, path, &result.error);
    return Logged(std::move(result), path);
}

Saved SaveBmp(const QImage& image, const QString& path)
{
    Saved result;
    result.saved = PictureFile::SaveBmp(image, path, &result.error);
    return Logged(std::move(result), path);
}

Opened Open(const QString& path)
{
    Opened result;
    // The name alone decides, in any letter case: "a.GYRANO" is read as a document, whatever it
    // contains.
    if (!DrawingDocuments::IsDocumentName(path)) {
        result.picture = PictureFile::Load(path, &result.error);
        if (result.picture.isNull())
            qCInfo(lcPictures) << "Not loaded:" << path << result.error;
        return result;
    }
    result.document = DocumentFile::Load(path, &result.error);
    if (!result.document)
        return result;
    result.picture = DocumentFile::Rebuild(*result.document);
    if (result.picture.isNull()) {
        // The document is dropped with its canvas, so a caller that finds a document set can rely
        // on a picture that is not null.
        result.document.reset();
        result.error = QCoreApplication::translate("DocumentFile", "%1 is too large to be rebuilt.")
                           .arg(QFileInfo(path).fileName());
    }
    return result;
}

} // namespace FileWork
