// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Undo and Redo of the main window: the two snapshots and what they give back.
#include "mainwindow/frmMain.h"

#include "core/AppState.h"
#include "platform/OleColor.h"
#include "platform/Twips.h"

#include <QAction>
#include <QToolButton>

#include <algorithm>
#include <optional>
#include <utility>

void frmMain::EnUndo(bool enabled)
{
    Toolbar1Buttons[7]->setEnabled(enabled);
    mnuEditUndo->setEnabled(enabled);
}

void frmMain::EnRedo(bool enabled)
{
    Toolbar1Buttons[8]->setEnabled(enabled);
    mnuEditRedo->setEnabled(enabled);
}

void frmMain::TakeSnapshot(PictureSurface& into)
{
    FinishRebuild();
    // The steps of one Draw all are one change: the snapshot before the first stays.
    if (&into == &m_Picture1 && m_keepSnapshot)
        return;
    // A new change: what Undo takes back is no longer an edit.
    if (&into == &m_Picture1)
        m_editHistory.reset();
    into.SetPictureOn(m_Pic1.Image(), m_Pic1.BackColor());
    ShadowOf(into) = m_shadow;
    (&into == &m_Picture1 ? m_picture1Sized : m_picture2Sized) = false;
    // A new undo snapshot starts a new line of changes: what Redo held would replace it.
    if (&into == &m_Picture1)
        EnRedo(false);
}

// Where the canvas was copied ahead, the snapshot keeps the canvas's own buffer and the
// canvas goes on in the copy: neither is copied during the click or the run. The buffer
// the snapshot lets go of is what the next copy is made into.
void frmMain::TakeRunSnapshot()
{
    // A rebuild still under way lands first: a copy made ahead is of the canvas before it.
    FinishRebuild();
    // The steps of one Draw all keep the snapshot before the first: nothing to swap, and
    // the copy's hold on the canvas would only make the run copy it.
    if (m_keepSnapshot) {
        m_copyAhead.Stop();
        TakeSnapshot(m_Picture1);
        return;
    }
    const QImage ahead = m_copyAhead.Take(m_Pic1.PersistentImage());
    QImage previous = m_Picture1.Picture();
    TakeSnapshot(m_Picture1);
    if (!ahead.isNull()) {
        if (m_Pic.PersistentImage().constBits() == m_Pic1.PersistentImage().constBits())
            m_Pic.ReplaceWithEqual(ahead);
        m_Pic1.ReplaceWithEqual(ahead);
    }
    m_copyAhead.Recycle(std::move(previous));
}

void frmMain::SnapshotBeforeCrop(const QSize& inner)
{
    const QImage& image = m_Pic1.PersistentImage();
    const QRgb background = OleToRgb(m_Pic1.BackColor());
    bool drawnCut = false;
    for (int y = 0; y < image.height() && !drawnCut; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const int from = y < inner.height() ? std::min(inner.width(), image.width()) : 0;
        for (int x = from; x < image.width(); ++x) {
            if ((line[x] | 0xFF000000u) != background) {
                drawnCut = true;
                break;
            }
        }
    }
    if (!drawnCut)
        return;
    TakeSnapshot(m_Picture1);
    m_picture1Sized = true;
    EnUndo(true);
}

void frmMain::RestoreSnapshot(const PictureSurface& from, bool withSize)
{
    if (withSize) {
        const int border = 2 * m_Pic.BorderPixels();
        for (PictureSurface* s : {&m_Pic, &m_Pic1}) {
            s->SetWidth(PixelsToTwipsX(from.Picture().width() + border));
            s->SetHeight(PixelsToTwipsY(from.Picture().height() + border));
        }
    }
    m_Pic.SetBackColor(from.BackColor());
    m_Pic1.SetBackColor(from.BackColor());
    m_Pic.PaintPicture(from.Picture(), 0, 0);
    m_Pic1.PaintPicture(from.Picture(), 0, 0);
    m_shadow.Restore(ShadowOf(from));
}

void frmMain::mnuEditUndo_Click()
{
    ApplicationState& app = App();
    TakeSnapshot(m_Picture2);
    m_picture2Sized = m_picture1Sized;
    RestoreSnapshot(m_Picture1, m_picture1Sized);
    if (m_editHistory) {
        SetHistoryLines(m_editHistory->before);
    } else {
        app.RedoRecord = app.HistoryCount < app.History.size() ? app.History[app.HistoryCount] : QString();
        app.HistoryCount = app.HistoryCount - 1;
        if (app.HistoryCount == -1)
            app.HistoryCount = 0;
        RedimHistory(app.HistoryCount);
    }
    EnUndo(false);
    EnRedo(true);
}

void frmMain::mnuEditRedo_Click()
{
    ApplicationState& app = App();
    // Redo brings back what Undo took: an edit stays one, for the Undo that follows.
    const std::optional<EditHistory> edit = m_editHistory;
    TakeSnapshot(m_Picture1);
    m_picture1Sized = m_picture2Sized;
    RestoreSnapshot(m_Picture2, m_picture2Sized);
    m_editHistory = edit;
    if (m_editHistory) {
        SetHistoryLines(m_editHistory->after);
    } else {
        app.HistoryCount = app.HistoryCount + 1;
        RedimHistory(app.HistoryCount);
        app.History[app.HistoryCount] = app.RedoRecord;
    }
    EnUndo(true);
    EnRedo(false);
}
