// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The drawing's vector shadow and the Export command of the main window.
#include "mainwindow/frmMain.h"

#include "export/VectorExport.h"
#include "core/AppState.h"
#include "platform/CommonDialog.h"
#include "platform/Job.h"
#include "platform/MessageBox.h"
#include "platform/ProgressDialog.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Export keeps a dialog control of its own: the shared one carries settings between
// Load, Save As and the report that those commands rely on.
CommonDialog& ExportDialog()
{
    static CommonDialog dialog;
    return dialog;
}

QSize InnerSize(const PictureSurface& surface)
{
    return QSize(surface.InnerWidthPixels(), surface.InnerHeightPixels());
}

} // namespace

void frmMain::ConnectShadow()
{
    m_shadow.SetBackColor(m_Pic1.BackColor());
    m_shadow.Resize(InnerSize(m_Pic1));
    // Every size change of the backing copy crops or grows it at the top-left.
    connect(&m_Pic1, &PictureSurface::GeometryChanged, this, [this] {
        // A rebuild under way shows first, then is cropped with the rest.
        FinishRebuild();
        m_shadow.Resize(InnerSize(m_Pic1));
    });
}

VectorShadow& frmMain::ShadowOf(const PictureSurface& surface)
{
    if (&surface == &m_Picture1)
        return m_picture1Shadow;
    if (&surface == &m_Picture2)
        return m_picture2Shadow;
    return m_shadow;
}

void frmMain::RunStarted(const RunRecord& run)
{
    m_shadow.RunStarted(run);
    m_circlesRun = run;
    m_circlesLastStep = 0;
}

void frmMain::TurnDrawn(int16_t turn, int32_t centreX, int32_t centreY, int16_t width)
{
    m_shadow.TurnDrawn(turn, centreX, centreY, width);
    ShowCirclesAfterTurn(turn, centreX, centreY);
}

bool frmMain::PngScaleAllowed(const VectorExport::Choice& choice)
{
    const QSize canvas = m_shadow.Size();
    if (choice.format != VectorExport::Format::Png || VectorExport::PngScaleFits(canvas, choice.scale))
        return true;
    const qint64 mebibytes = (qint64(canvas.width()) * choice.scale * canvas.height() * choice.scale * 4) >> 20;
    MessageBox::Show(QStringLiteral("A PNG picture x%1 of this %2 × %3 canvas would take %4 MiB, more than the %5 MiB "
                                    "an export may use. The largest scale that fits is x%6.")
                         .arg(choice.scale)
                         .arg(canvas.width())
                         .arg(canvas.height())
                         .arg(mebibytes)
                         .arg(VectorExport::kPngBudgetBytes >> 20)
                         .arg(VectorExport::LargestPngScale(canvas)),
                     MessageBox::kOkOnly | MessageBox::kExclamation | MessageBox::kSystemModal);
    return false;
}

void frmMain::mnuFileExport_Click()
{
    // One export at a time: a second waits for none and starts none.
    if (m_cancelExport)
        return;
    const QList<VectorExport::Choice> choices = VectorExport::Choices(m_shadow.Size());
    CommonDialog& dialog = ExportDialog();
    dialog.CancelError = true;
    dialog.DialogTitle = QStringLiteral("Export");
    dialog.Filter = VectorExport::Filter(choices);
    // The format used last is offered again while the canvas still allows it.
    if (dialog.FilterIndex < 1 || dialog.FilterIndex > choices.size())
        dialog.FilterIndex = 1;
    dialog.FileName = CommonDialog::NameWithExtension(App().FileName, choices.at(dialog.FilterIndex - 1).suffix);
    if (!dialog.ShowSave(this) || dialog.FileName.isEmpty())
        return;
    const VectorExport::Choice& choice
        = choices.at(VectorExport::ChoiceFor(choices, dialog.FilterIndex, dialog.FileName));
    if (!PngScaleAllowed(choice))
        return;
    const QString path = VectorExport::WithSuffix(dialog.FileName, choice);
    // The export works on a copy, so that the window may go on drawing meanwhile; the
    // copy is small and shares the picture's pixels.
    struct Outcome {
        bool exported = false;
        QString why;
    };
    Job<Outcome> job([shadow = m_shadow.Visible(), choice, path](JobProgress& progress) {
        Outcome outcome;
        outcome.exported = VectorExport::Export(shadow, choice, path, &outcome.why, &progress);
        return outcome;
    });
    m_cancelExport = [&job] { job.Cancel(); };
    const QPointer<frmMain> alive(this);
    ProgressDialog::Run(this, QStringLiteral("Exporting \"%1\"...").arg(QFileInfo(path).fileName()), job.Progress(),
                        QFuture<void>(job.Future()));
    const Outcome outcome = job.Result();
    if (!alive)
        return;
    m_cancelExport = {};
    if (m_closeAfterExport) {
        m_closeAfterExport = false;
        close();
        return;
    }
    if (!outcome.exported && !job.Cancelled())
        MessageBox::Show(QStringLiteral("The drawing could not be exported to \"%1\".\n%2").arg(path, outcome.why),
                         MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}
