// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Editing the runs already drawn: the drawing changes, the canvas is rebuilt from it.
#include "mainwindow/frmMain.h"

#include "core/AppState.h"
#include "core/ParameterRecord.h"
#include "dialogs/MeasurementUnits.h"
#include "document/CanvasRuns.h"
#include "document/RebuildJob.h"

#include <cmath>

// Applies edits to the vector shadow, derives the history lines from it again and has a background
// job paint the matching canvas. EditRuns starts that job and returns at once; RebuildDone later
// puts the picture on both surfaces if the drawing is still the same revision. DrawAll instead
// draws new runs through cmdStart_Click and joins their history into one change. ConnectRebuild
// must come before EditRuns, which uses the job without a null check.
void frmMain::ConnectRebuild()
{
    m_rebuild = new RebuildJob(this);
    connect(m_rebuild, &RebuildJob::Done, this, &frmMain::RebuildDone);
}

bool frmMain::CanEditRuns() const
{
    return !m_runDrawing && !RebuildingCanvas();
}

bool frmMain::RebuildingCanvas() const
{
    return m_rebuild && m_rebuild->Busy();
}

// The resize handler calls this before it resizes the shadow, since a later revision would make
// RebuildDone drop the picture. Without a job it does nothing.
void frmMain::FinishRebuild()
{
    if (m_rebuild)
        m_rebuild->Finish();
}

QStringList frmMain::HistoryLines() const
{
    const ApplicationState& app = App();
    QStringList lines;
    // History lines start at index 1. The second test keeps the loop inside the array if the count
    // is larger than its last index.
    for (int32_t i = 1; i <= app.HistoryCount && i < app.History.size(); ++i)
        lines << app.History[i];
    return lines;
}

void frmMain::SetHistoryLines(const QStringList& lines)
{
    ApplicationState& app = App();
    app.HistoryCount = static_cast<int32_t>(lines.size());
    // Room is made before the lines are written: two lines fill entries 1 and 2.
    RedimHistory(app.HistoryCount, false);
    for (qsizetype i = 0; i < lines.size(); ++i)
        app.History[static_cast<int32_t>(i + 1)] = lines[i];
}

QString frmMain::RecordOfRun(const ShadowRun& run) const
{
    // A run read from a document has no line of its own: it is described as drawn.
    const int16_t pixels = PictureSurface::kScalePixels;
    ParameterRecordFields fields;
    fields.firstRadius = run.run.firstRadius;
    fields.secondRadius = run.run.secondRadius;
    fields.innerOffset = static_cast<int16_t>(std::lrint(run.run.innerOffset));
    fields.penColor = static_cast<int32_t>(run.run.penColor);
    fields.backgroundColor = static_cast<int32_t>(m_shadow.BackColor());
    // The first turn supplies the width and centre for the whole run, so the run must have at
    // least one turn.
    fields.penWidthText = QString::number(run.run.penMode ? run.turns.front().width : 1);
    fields.positionX = ScaleX(static_cast<float>(run.turns.front().centreX), pixels, MeasurementUnits::kTwips);
    fields.positionY = ScaleY(static_cast<float>(run.turns.front().centreY), pixels, MeasurementUnits::kTwips);
    fields.sizeX = ScaleX(static_cast<float>(m_shadow.Size().width()), pixels, MeasurementUnits::kTwips);
    fields.sizeY = ScaleY(static_cast<float>(m_shadow.Size().height()), pixels, MeasurementUnits::kTwips);
    fields.graphicLevel = ShownGraphicLevel(GraphicLevelBarOf(run.run));
    return BuildParameterRecord(fields);
}

std::optional<std::vector<std::size_t>> frmMain::EditRuns(const DrawingEdit::Edit& edit)
{
    if (!CanEditRuns())
        return std::nullopt;
    // The edit works on a copy, so a failed one leaves the drawing, snapshot and history
    // untouched.
    VectorShadow edited = m_shadow;
    std::vector<std::size_t> chosen;
    if (!DrawingEdit::Apply(edited, edit, &chosen))
        return std::nullopt;
    // One change, as a run is: the snapshot first, then the drawing and its history.
    const QStringList before = HistoryLines();
    TakeSnapshot(m_Picture1);
    m_shadow = edited;
    // Must follow the assignment, because RecordOfRun takes the background colour and size from
    // m_shadow.
    const QStringList after
        = DrawingEdit::History(m_shadow, [this](const ShadowRun& r) { return RecordOfRun(r); });
    SetHistoryLines(after);
    m_editHistory = EditHistory{before, after};
    App().IsModified = kTrue;
    EnUndo(true);
    EnRedo(false);
    m_rebuild->Start(m_shadow);
    Q_EMIT EditingChanged();
    DrawingChanged();
    return chosen;
}

void frmMain::RebuildDone(const QImage& canvas, uint64_t revision)
{
    // A drawing changed since the rebuild began (loaded, cleared, resized) keeps its own canvas.
    if (revision == m_shadow.Revision() && !canvas.isNull()) {
        m_Pic.PaintPicture(canvas, 0, 0);
        m_Pic1.PaintPicture(canvas, 0, 0);
        frmMain_Paint();
    }
    // Also sent when the picture was dropped, because the rebuild has ended either way.
    Q_EMIT EditingChanged();
}

void frmMain::DrawAll(int count, const std::function<bool(int step)>& apply)
{
    if (!CanEditRuns() || count <= 0)
        return;
    const QStringList before = HistoryLines();
    m_stopAll = false;
    m_stepsAll = count;
    int drawn = 0;
    for (int step = 0; step < count && !m_stopAll; ++step) {
        if (!apply(step))
            break;
        // NewValue reads this as the number of finished runs: 0 during the first, 1 during the
        // second.
        m_stepsDone = step;
        // False for the first run only, so the later ones keep the snapshot from before the
        // series.
        m_keepSnapshot = drawn > 0;
        cmdStart_Click();
        ++drawn;
    }
    m_keepSnapshot = false;
    // Zero returns NewValue to showing a single run's percentage.
    m_stepsAll = 0;
    m_stepsDone = 0;
    if (drawn > 0)
        m_editHistory = EditHistory{before, HistoryLines()};
}
