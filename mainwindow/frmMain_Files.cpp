// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Picture files and documents of the main window: New, Load, Save, Save As and Exit.
#include "mainwindow/frmMain.h"

#include "canvas/PictureFile.h"
#include "core/AppState.h"
#include "document/DocumentFile.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"

#include <QFileInfo>

#include <optional>

bool frmMain::SavePrompt()
{
    ApplicationState& app = App();
    if (app.IsModified == kFalse)
        return true;
    const int answer = MessageBox::Show(
        QStringLiteral("Save changes to the file\"") + app.FileName + QStringLiteral("\" before closing?"),
        MessageBox::kYesNoCancel | MessageBox::kExclamation | MessageBox::kSystemModal, MessageBox::ApplicationTitle());
    if (answer == MessageBox::kCancel)
        return false;
    // Yes asked to keep the work: a save that does not complete stops the command.
    if (answer == MessageBox::kYes)
        return SaveDrawing();
    return true;
}

void frmMain::mnuFileNew_Click()
{
    ApplicationState& app = App();
    if (!SavePrompt())
        return;
    m_Pic.SetPicture(QImage());
    m_Pic1.SetPicture(QImage());
    m_shadow.SetPicture(QImage());
    m_Pic.SetWidth(2600);
    m_Pic.SetHeight(2600);
    m_Pic1.SetWidth(2600);
    m_Pic1.SetHeight(2600);
    EnUndo(false);
    EnRedo(false);
    app.IsModified = kFalse;
    app.HistoryCount = 0;
    RedimHistory(0, false);
    app.FileName = QStringLiteral("New.bmp");
    app.HasFileName = kFalse;
    SetCaption();
    mnuToolsResize_Click();
}

void frmMain::mnuLoad_Click()
{
    if (!SavePrompt())
        return;
    CommonDialog& dialog = CommonDialog1();
    dialog.CancelError = true;
    dialog.DialogTitle = QStringLiteral("Load picture...");
    dialog.DefaultExt = QStringLiteral("*.jpg;*.gif;*.bmp;*.ico;*.cur;*.rle;*.emf;*.wmf");
    dialog.Filter = QStringLiteral(
        "All pictures file|*.jpg;*.gif;*.bmp;*.ico;*.cur;*.rle;*.emf;*.wmf;*.png|JPG-files (*.jpg)|*.jpg*|"
        "GIF-files (*.gif)|*.gif*|Bitmap files (*.bmp)|*.bmp*|Icon files (*.ico)|*.ico*|"
        "Cursor files (*.cur)|*.cur*|RLE-files (*.rle)|*.rle*|Metafiles (*.wmf)|*.wmf*|Emf-files (*.emf)|*.emf*|"
        "PNG files (*.png)|*.png*|Tesmar Gyrano drawing (*.gyrano)|*.gyrano|");
    dialog.FilterIndex = 1;
    if (!dialog.ShowOpen(this))
        return;
    // A picture that cannot be read changes nothing, silently; a drawing of this
    // program's own says why, so that the user can tell a damaged file from a slip.
    QString error;
    if (!LoadPictureFile(dialog.FileName, &error) && DrawingDocuments::IsDocumentName(dialog.FileName))
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}

bool frmMain::LoadPictureFile(const QString& path, QString* error)
{
    ApplicationState& app = App();
    if (DrawingDocuments::IsDocumentName(path)) {
        // Refused like an unreadable picture: nothing changes.
        const std::optional<DrawingDocument> document = DocumentFile::Load(path, error);
        if (!document)
            return false;
        if (!OpenDocument(*document)) {
            if (error)
                *error = QStringLiteral("%1 is too large to be rebuilt.").arg(QFileInfo(path).fileName());
            return false;
        }
        app.FileName = path;
    } else {
        const QImage picture = PictureFile::Load(path, error);
        if (picture.isNull())
            return false;
        app.FileName = path;
        m_Pic.SetPicture(picture);
        m_Pic1.SetPicture(m_Pic.Picture());
        m_shadow.SetPicture(m_Pic1.Picture());
        m_Pic.SetTop(0);
        m_Pic.SetLeft(0);
        m_Pic1.SetTop(0);
        m_Pic1.SetLeft(0);
    }
    EnUndo(false);
    EnRedo(false);
    app.IsModified = kFalse;
    app.HistoryCount = 0;
    RedimHistory(0, false);
    SetCaption();
    return true;
}

void frmMain::OpenAtStart(const QString& path)
{
    // The user asked for this file by name: a silent empty canvas would hide why.
    QString error;
    if (!LoadPictureFile(QFileInfo(path).absoluteFilePath(), &error))
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}

void frmMain::mnuFileSave_Click()
{
    SaveDrawing();
}

bool frmMain::SaveDrawing()
{
    ApplicationState& app = App();
    // Only a document's own load or save gives a name this extension.
    if (DrawingDocuments::IsDocumentName(app.FileName)) {
        if (!SaveDocument(app.FileName))
            return false;
        app.IsModified = kFalse;
        return true;
    }
    // A name taken over from a loaded JPEG or GIF must not receive bitmap bytes.
    if (app.HasFileName != kFalse && app.FileName.endsWith(QLatin1String(".bmp"))) {
        if (!SaveCanvas(app.FileName))
            return false;
        app.IsModified = kFalse;
        return true;
    }
    return SaveDrawingAs();
}

void frmMain::mnuFileSaveAs_Click()
{
    SaveDrawingAs();
}

bool frmMain::SaveDrawingAs()
{
    ApplicationState& app = App();
    CommonDialog& dialog = CommonDialog1();
    // A loaded JPEG's own name would only be refused: propose it as a bitmap.
    const bool document = DrawingDocuments::IsDocumentName(app.FileName);
    dialog.FileName
        = CommonDialog::NameWithExtension(app.FileName, document ? DrawingDocuments::Suffix() : QStringLiteral(".bmp"));
    dialog.CancelError = true;
    dialog.DialogTitle = QString();
    dialog.DefaultExt = QStringLiteral("bmp");
    dialog.Filter = QStringLiteral("Bitmap files (*.bmp) | *.bmp|Tesmar Gyrano drawing (*.gyrano)|*.gyrano");
    dialog.FilterIndex = document ? 2 : 1;
    if (!dialog.ShowSave(this))
        return false;
    QString name = dialog.FileName;
    if (name.isEmpty())
        return false;
    // What the dialog's default extension does for a typed name, whichever dialog answered.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".bmp");
    if (DrawingDocuments::IsDocumentName(name)) {
        if (!SaveDocument(name))
            return false;
    } else {
        if (name.right(4) != QLatin1String(".bmp")) {
            MessageBox::Show(QStringLiteral("Please choose a valid bitmap file..."),
                             MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal,
                             QStringLiteral("Gyrano"));
            return false;
        }
        if (!SaveCanvas(name))
            return false;
    }
    app.IsModified = kFalse;
    app.FileName = name;
    SetCaption();
    app.HasFileName = kTrue;
    return true;
}

bool frmMain::SaveCanvas(const QString& fileName)
{
    // A save that failed silently would leave the user believing the picture safe.
    QString error;
    FinishRebuild();
    if (PictureFile::SaveBmp(m_Pic1.PersistentImage(), fileName, &error))
        return true;
    MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
    return false;
}

bool frmMain::SaveDocument(const QString& fileName)
{
    QString error;
    if (DocumentFile::Save(CurrentDocument(), fileName, &error))
        return true;
    MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
    return false;
}

void frmMain::mnuFiuleExit_Click()
{
    close();
}
