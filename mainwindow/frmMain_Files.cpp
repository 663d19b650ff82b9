// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Picture files and documents of the main window: New, Load, Save, Save As and Exit.
// Files are written and read as jobs; the window answers meanwhile and the result is
// applied in one step once it is there.
#include "mainwindow/frmMain.h"

#include "canvas/ForeignDecoder.h"

#include "core/AppState.h"
#include "core/DrawingChanges.h"
#include "document/DocumentFile.h"
#include "document/FileWork.h"
#include "platform/CommonDialog.h"
#include "platform/Job.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QStatusBar>

#include <memory>
#include <optional>
#include <utility>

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
    // Yes asked to keep the work: a save that does not complete stops the command, and so
    // does a close asked for while it ran. What was drawn during the save is asked about.
    if (answer == MessageBox::kYes)
        return SaveDrawing() && !m_closeAfterFileJob && (app.IsModified == kFalse || SavePrompt());
    return true;
}

void frmMain::mnuFileNew_Click()
{
    ApplicationState& app = App();
    if (FileJobRunning() || !SavePrompt())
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
    if (FileJobRunning() || !SavePrompt())
        return;
    // Ready by the time a picture is chosen, so that its decode does not wait for a start.
    ForeignDecoder::StartAhead();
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
    if (!LoadPictureFile(dialog.FileName, &error) && DrawingDocuments::IsDocumentName(dialog.FileName)
        && !error.isEmpty())
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}

bool frmMain::LoadPictureFile(const QString& path, QString* error)
{
    if (error)
        error->clear();
    if (FileJobRunning())
        return false;
    bool loaded = false;
    const auto apply = [&](FileWork::Opened& opened) {
        // Closed meanwhile: the window closes on the drawing it had.
        if (m_closeAfterFileJob)
            return;
        if (error)
            *error = opened.error;
        // Taken from the job's result, which then keeps no reference to the pixels.
        const QImage picture = std::move(opened.picture);
        if (picture.isNull())
            return;
        ApplicationState& app = App();
        if (opened.document) {
            if (!OpenDocument(*opened.document, picture))
                return;
            app.FileName = path;
        } else {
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
        loaded = true;
    };
    RunFileJob<FileWork::Opened>(
        FileJob::Open, QStringLiteral("Opening %1...").arg(QFileInfo(path).fileName()),
        [path] { return FileWork::Open(path); }, apply);
    return loaded;
}

void frmMain::OpenAtStart(const QString& path)
{
    // The user asked for this file by name: a silent empty canvas would hide why.
    QString error;
    if (!LoadPictureFile(QFileInfo(path).absoluteFilePath(), &error) && !error.isEmpty())
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}

void frmMain::mnuFileSave_Click()
{
    SaveDrawing();
}

bool frmMain::SaveDrawing()
{
    // One file command at a time.
    if (FileJobRunning())
        return false;
    ApplicationState& app = App();
    // Only a document's own load or save gives a name this extension.
    if (DrawingDocuments::IsDocumentName(app.FileName))
        return SaveTo(app.FileName, true, false);
    // A name taken over from a loaded JPEG or GIF must not receive bitmap bytes.
    if (app.HasFileName != kFalse && app.FileName.endsWith(QLatin1String(".bmp")))
        return SaveTo(app.FileName, false, false);
    return SaveDrawingAs();
}

void frmMain::mnuFileSaveAs_Click()
{
    SaveDrawingAs();
}

bool frmMain::SaveDrawingAs()
{
    if (FileJobRunning())
        return false;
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
    const bool asDocument = DrawingDocuments::IsDocumentName(name);
    if (!asDocument && name.right(4) != QLatin1String(".bmp")) {
        MessageBox::Show(QStringLiteral("Please choose a valid bitmap file..."),
                         MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal,
                         QStringLiteral("Gyrano"));
        return false;
    }
    return SaveTo(name, asDocument, true);
}

bool frmMain::SaveTo(const QString& fileName, bool asDocument, bool saveAs)
{
    // What is written is the drawing as it is now, taken in one step: its pixels and
    // runs are shared, not copied. Start and the controls go on meanwhile.
    std::function<FileWork::Saved()> work;
    if (asDocument) {
        work = [document = CurrentDocument(), fileName] { return FileWork::SaveDocument(document, fileName); };
    } else {
        FinishRebuild();
        work = [image = m_Pic1.PersistentImage(), fileName] { return FileWork::SaveBmp(image, fileName); };
    }
    const quint64 changes = Changes().Count();
    const uint64_t revision = m_shadow.Revision();
    FileWork::Saved outcome;
    RunFileJob<FileWork::Saved>(
        FileJob::Save, QStringLiteral("Saving %1...").arg(QFileInfo(fileName).fileName()), std::move(work),
        [&](FileWork::Saved& saved) {
            outcome = std::move(saved);
            if (!outcome.saved)
                return;
            ApplicationState& app = App();
            // A change made while the file was written is not in it, and stays unsaved.
            const bool unchanged = Changes().Count() == changes && m_shadow.Revision() == revision && !m_runDrawing;
            if (saveAs) {
                app.FileName = fileName;
                SetCaption();
                app.HasFileName = kTrue;
            }
            if (unchanged)
                app.IsModified = kFalse;
        });
    if (!outcome.saved)
        MessageBox::Show(outcome.error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
    return outcome.saved;
}

template <typename T>
void frmMain::RunFileJob(FileJob kind, const QString& status, std::function<T()> work,
                         const std::function<void(T&)>& apply)
{
    BeginFileJob(kind, status);
    QEventLoop loop;
    bool applied = false;
    const auto finish = [&](const std::shared_ptr<T>& result) {
        applied = true;
        EndFileJob();
        apply(*result);
        loop.quit();
    };
    // The result is shared, so that apply may take its pixels from the one copy.
    Job<std::shared_ptr<T>> job(
        [work = std::move(work)](JobProgress&) {
            FileWork::PassGate();
            return std::make_shared<T>(work());
        },
        this, finish);
    loop.exec();
    // The loop also ends when the application quits; the work is never dropped half-way.
    if (!applied)
        finish(job.Result());
    if (m_closeAfterFileJob)
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void frmMain::BeginFileJob(FileJob kind, const QString& status)
{
    m_fileJob = kind;
    m_focusBeforeFileJob = QApplication::focusWidget();
    // A save conflicts only with the other file commands; reading a file with everything
    // that changes the drawing, which it is about to replace.
    std::vector<QAction*> actions;
    std::vector<QWidget*> widgets;
    if (kind == FileJob::Save) {
        actions = {mnuFileNew, mnuLoad, mnuFileSave, mnuFileSaveAs, Toolbar1Buttons[1], Toolbar1Buttons[2],
                   Toolbar1Buttons[4]};
    } else {
        for (QAction* action : findChildren<QAction*>())
            if (action != mnuFiuleExit && action != mnuHelpAbout)
                actions.push_back(action);
        for (QWidget* child : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != StatusBar1)
                widgets.push_back(child);
        // The windows it owns, the Colors window among them.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != this && window->parentWidget() == this)
                widgets.push_back(window);
    }
    for (QAction* action : actions) {
        if (action && action->isEnabled()) {
            action->setEnabled(false);
            m_actionsOffForFileJob.emplace_back(action);
        }
    }
    for (QWidget* widget : widgets) {
        if (!widget->testAttribute(Qt::WA_ForceDisabled)) {
            widget->setEnabled(false);
            m_widgetsOffForFileJob.emplace_back(widget);
        }
    }
    QApplication::setOverrideCursor(kind == FileJob::Open ? Qt::WaitCursor : Qt::BusyCursor);
    StatusBar1->showMessage(status);
}

void frmMain::EndFileJob()
{
    StatusBar1->clearMessage();
    QApplication::restoreOverrideCursor();
    for (const QPointer<QAction>& action : std::exchange(m_actionsOffForFileJob, {}))
        if (action)
            action->setEnabled(true);
    for (const QPointer<QWidget>& widget : std::exchange(m_widgetsOffForFileJob, {}))
        if (widget)
            widget->setEnabled(true);
    if (m_focusBeforeFileJob && QApplication::focusWidget() != m_focusBeforeFileJob && m_focusBeforeFileJob->isVisible())
        m_focusBeforeFileJob->setFocus();
    m_focusBeforeFileJob = nullptr;
    m_fileJob = FileJob::None;
}

bool frmMain::DeferCloseForFileJob()
{
    // A save under way is written to its end and a file being read is dropped; the window
    // closes after, asking about unsaved changes as ever.
    m_closeAfterFileJob = FileJobRunning();
    return m_closeAfterFileJob;
}

void frmMain::mnuFiuleExit_Click()
{
    close();
}
