// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The drawing as a document: what it keeps of the window, its rebuild, and recovery.
#include "mainwindow/frmMain.h"

#include "document/DocumentFile.h"
#include "core/AppState.h"
#include "core/DrawingChanges.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "document/Recovery.h"
#include "platform/Twips.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

void frmMain::ConnectRecovery()
{
    // Changes come in bursts (a dragged bar, a run's end and its repaint): one snapshot
    // after each burst, once the event loop is back.
    m_recoveryWrite = new QTimer(this);
    m_recoveryWrite->setSingleShot(true);
    m_recoveryWrite->setInterval(0);
    connect(m_recoveryWrite, &QTimer::timeout, this, &frmMain::WriteRecovery);
    connect(&Changes(), &DrawingChanges::Changed, this, &frmMain::DrawingChanged);
    m_recoveryJobs = new RecoveryJobs(Recovery(), this);
    connect(m_recoveryJobs, &RecoveryJobs::Failed, this, &frmMain::TellRecoveryFailed);
}

void frmMain::DrawingChanged()
{
    // Once the burst of changes is over and the event loop is back, so that only the canvas
    // as it ends up is copied; not during a run, which writes the canvas in place.
    QTimer::singleShot(0, this, [this] {
        if (!m_runDrawing)
            m_copyAhead.Start(m_Pic1.PersistentImage());
    });
    if ((Recovery().Active() || Recovery().StartFailed()) && m_recoveryWrite != nullptr)
        m_recoveryWrite->start();
}

void frmMain::WriteRecovery()
{
    if (!Recovery().Active()) {
        if (Recovery().StartFailed() && App().IsModified != kFalse)
            TellRecoveryFailed(Recovery().LastError());
        return;
    }
    // Saved, loaded or new: nothing would be lost, and nothing is offered after a crash.
    if (App().IsModified == kFalse) {
        m_recoveryJobs->Discard();
        return;
    }
    // A snapshot: the picture's pixels are shared, never copied, and written by the job.
    m_recoveryJobs->Write(CurrentDocument());
}

bool frmMain::RecoveryIdle() const
{
    return !m_recoveryWrite->isActive() && !m_recoveryJobs->Busy() && !m_recoveryJobs->Offering();
}

void frmMain::TellRecoveryFailed(const QString& why)
{
    // Once per session; the drawing goes on without its copy.
    if (m_toldRecoveryWrite)
        return;
    m_toldRecoveryWrite = true;
    MessageBox::Show(QStringLiteral("Tesmar Gyrano cannot keep a copy of the drawing in %1 for recovery after a crash: %2.")
                         .arg(Recovery().Folder(), why),
                     MessageBox::kOkOnly | MessageBox::kExclamation);
}

DrawingDocument frmMain::CurrentDocument() const
{
    const ApplicationState& app = App();
    DrawingDocument document;
    document.shadow = m_shadow;
    DrawingSettings& s = document.settings;
    s.graphicLevelBar = static_cast<int16_t>(HScroll1->value());
    s.firstRadius = static_cast<int16_t>(HScroll2->value());
    s.secondRadius = static_cast<int16_t>(HScroll3->value());
    s.innerOffset = static_cast<int16_t>(HScroll4->value());
    // Kept as text rather than as a number, so that an empty box comes back empty although it
    // counts as width 1.
    s.penWidthText = Text1->text();
    s.penColor = m_PicPenColor.BackColor();
    s.backgroundColor = m_PicBGrColor.BackColor();
    s.centerX = app.CenterX;
    s.centerY = app.CenterY;
    s.scaleMode = m_Pic.ScaleMode();
    document.fileName = app.FileName;
    document.hasFileName = app.HasFileName != kFalse;
    return document;
}

bool frmMain::OpenDocument(const DrawingDocument& document)
{
    return OpenDocument(document, DocumentFile::Rebuild(document));
}

bool frmMain::OpenDocument(const DrawingDocument& document, const QImage& canvas)
{
    m_copyAhead.Drop();
    if (canvas.isNull())
        return false;
    const VectorShadow& shadow = document.shadow;
    // A kept picture is the one Clear brings back, as after loading it. In one step, so
    // that the old canvas is not filled first only to be covered.
    for (PictureSurface* s : {&m_Pic, &m_Pic1})
        s->SetPictureOn(shadow.UnderlayKept() ? shadow.Underlay() : QImage(), shadow.BackColor());
    const int border = 2 * m_Pic.BorderPixels();
    const float width = PixelsToTwipsX(shadow.Size().width() + border);
    const float height = PixelsToTwipsY(shadow.Size().height() + border);
    for (PictureSurface* s : {&m_Pic, &m_Pic1, &m_Picture1}) {
        s->SetWidth(width);
        s->SetHeight(height);
    }
    m_Pic.PaintPicture(canvas, 0, 0);
    m_Pic1.PaintPicture(canvas, 0, 0);
    m_Pic.Move(0, 0);
    m_Pic1.Move(0, 0);
    // After the resizes, which the shadow follows on its own.
    m_shadow = shadow;

    const DrawingSettings& s = document.settings;
    HScroll1->setValue(s.graphicLevelBar);
    HScroll2->setValue(s.firstRadius);
    HScroll3->setValue(s.secondRadius);
    HScroll4->setValue(s.innerOffset);
    Text1->setText(s.penWidthText);
    m_PicPenColor.SetBackColor(s.penColor);
    m_PicBGrColor.SetBackColor(s.backgroundColor);
    App().CenterX = s.centerX;
    App().CenterY = s.centerY;
    m_Pic.SetScaleMode(s.scaleMode);
    m_Pic1.SetScaleMode(s.scaleMode);
    frmMain_Paint();
    return true;
}

bool frmMain::OfferRecovery(std::function<void(bool recovered)> answered)
{
    RecoveryFile& recovery = Recovery();
    if (!recovery.Refusal().isEmpty()) {
        qCWarning(lcRecovery) << recovery.Refusal();
        MessageBox::Show(recovery.Refusal(), MessageBox::kOkOnly | MessageBox::kExclamation);
    }
    if (!recovery.Active() || !recovery.HasOrphan())
        return false;
    // The window paints and answers while the file is read, but takes no command: one
    // could change the drawing that the answer may replace, or be cut off by the question.
    setEnabled(false);
    m_recoveryJobs->ReadOrphan([this, answered = std::move(answered)](const OrphanRead& read) {
        setEnabled(true);
        const bool recovered = AnswerRecovery(read);
        m_recoveryJobs->EndOffer();
        if (answered)
            answered(recovered);
    });
    return true;
}

bool frmMain::AnswerRecovery(const OrphanRead& read)
{
    RecoveryFile& recovery = Recovery();
    const QString changed = QLocale().toString(recovery.OrphanChanged(), QLocale::LongFormat);
    if (!read.document) {
        KeepUnreadRecovery(changed, read.why, read.tryAgain);
        return false;
    }
    qCInfo(lcRecovery) << "Asking whether to recover" << recovery.Path();
    // Runs inside the question's own event loop, once it is up.
    QTimer::singleShot(0, [path = recovery.Path()] { qCInfo(lcRecovery) << "The question about" << path << "is open"; });
    const int answer = MessageBox::Show(
        QStringLiteral("Tesmar Gyrano was not closed properly. Recover the unsaved drawing, last changed %1?")
            .arg(changed),
        MessageBox::kYesNo | MessageBox::kQuestion | MessageBox::kSystemModal, MessageBox::ApplicationTitle());
    if (answer != MessageBox::kYes) {
        recovery.DeclineOrphan();
        return false;
    }
    const DrawingDocument& document = *read.document;
    if (!OpenDocument(document, read.canvas)) {
        KeepUnreadRecovery(changed, QStringLiteral("its drawing could not be drawn again"), false);
        return false;
    }
    ApplicationState& app = App();
    app.FileName = document.fileName.isEmpty() ? QStringLiteral("New.bmp") : document.fileName;
    app.HasFileName = document.hasFileName ? kTrue : kFalse;
    app.IsModified = kTrue;
    EnUndo(false);
    EnRedo(false);
    SetCaption();
    // On disk until this write replaces it.
    recovery.AcceptOrphan();
    WriteRecovery();
    return true;
}

void frmMain::KeepUnreadRecovery(const QString& changed, const QString& why, bool tryAgain)
{
    RecoveryFile& recovery = Recovery();
    const QString where = recovery.Path();
    // Out of time says nothing about the file: the next start tries it again.
    if (tryAgain && recovery.LeaveOrphan()) {
        MessageBox::Show(QStringLiteral("The unsaved drawing, last changed %1, could not be read in time: the picture "
                                        "in it took too long to decode. It stays as %2 and is offered again at the "
                                        "next start.")
                             .arg(changed, where),
                         MessageBox::kOkOnly | MessageBox::kExclamation);
        return;
    }
    const QString aside = recovery.SetOrphanAside();
    if (aside.isEmpty())
        recovery.LeaveOrphan();
    MessageBox::Show(QStringLiteral("The unsaved drawing, last changed %1, could not be recovered: %2. The file is "
                                    "kept as %3.")
                         .arg(changed, why, aside.isEmpty() ? where : aside),
                     MessageBox::kOkOnly | MessageBox::kExclamation);
}
