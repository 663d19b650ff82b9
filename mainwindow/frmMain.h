// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/ImageCopyAhead.h"
#include "canvas/PictureSurface.h"
#include "core/CurveOutline.h"
#include "document/DrawingDocument.h"
#include "document/DrawingEdit.h"
#include "document/VectorShadow.h"
#include "export/VectorExport.h"
#include "core/mdlGyrano.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QToolBar;
class QTimer;
class QToolButton;
class PictureBox;
class ColorButton;
class LeftBand;
class BarValueEditor;
class RebuildJob;
class RecoveryJobs;
struct OrphanRead;

// The main window. Handlers are named control_event and do what their
// paragraph of the design says, in that order.
class frmMain : public QMainWindow, public DrawingHost
{
    Q_OBJECT

public:
    // Thickness of the top band, twips.
    static constexpr int kCoolBar1Height = 600;

    frmMain();
    ~frmMain() override;

    // Life cycle.
    void frmMain_Load();
    void frmMain_Activate();
    void frmMain_Resize();
    void frmMain_Unload(int16_t& cancel);
    void frmMain_Paint();
    void ItizializToolTip();

    // Drawing core.
    void cmdStart_Click();
    void cmdClear_Click();
    void NewValue(int32_t value) override;

    // Parameter controls.
    void HScroll1_Change();
    void HScroll2_Change();
    void HScroll3_Change();
    void HScroll4_Change();
    void BtnEnh1_Click();
    void BtnEnh2_Click();
    void Text1_Change();
    void Text1_KeyPress(int& keyAscii);

    // Colour buttons of the left band.
    void BtnEnh3_Click();
    void BtnEnh4_Click();

    // The canvas: panning, pointer read-out, popup and the curve centre.
    void Pic_MouseDown(int button, int shift, float x, float y);
    void Pic_MouseMove(int button, int shift, float x, float y);
    void Pic_MouseUp(int button, int shift, float x, float y);
    void Pic_Click();

    // Undo and redo. A snapshot is Pic1's image, then its background colour.
    void TakeSnapshot(PictureSurface& into);
    // Whether the canvas has been copied ahead for the next run's Undo snapshot.
    bool CanvasCopiedAhead() const { return m_copyAhead.Ready(m_Pic1.PersistentImage()); }
    void EnUndo(bool enabled);
    void EnRedo(bool enabled);
    void mnuEditUndo_Click();
    void mnuEditRedo_Click();
    // Before the canvas is cut to this drawing-area size, pixels: a cut that loses drawn
    // pixels takes an undo snapshot, and its Undo brings the canvas back at its old size.
    void SnapshotBeforeCrop(const QSize& inner);

    // Picture files.
    void mnuFileNew_Click();
    void mnuLoad_Click();
    // Load's steps after its dialog: false, with the reason, when the file is no picture.
    bool LoadPictureFile(const QString& path, QString* error = nullptr);
    // The file named on the command line, loaded as Load would; a refusal is told.
    void OpenAtStart(const QString& path);
    // A file is being saved or read in the background; the File commands wait for none
    // and refuse meanwhile.
    bool FileJobRunning() const { return m_fileJob != FileJob::None; }
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileExport_Click();
    // A PNG scale too large for the export's memory is refused with a message naming the
    // largest that fits; true for any other choice.
    bool PngScaleAllowed(const VectorExport::Choice& choice);
    void mnuFiuleExit_Click();

    // Printing, the report, positioning and the other windows.
    void mnuFilePrint_Click();
    void mnuFilePrintSetup_Click();
    void mnuToolsExamples_Click();
    void mnuToolsRuns_Click();
    void mnuToolsColors_Click();
    void mnuToolsPositionNew_Click();
    void mnuToolsPositionCustom_Click();
    void mnutoolsPositionCenter_Click();
    void mnuToolsResize_Click();
    void mnuToolsReport_Click();
    void mnuHelpAbout_Click();
    void mnuRefreshRefresh_Click();
    void mnuRefresPos_Click();
    void mnuToolsShowOutline_Click();
    void mnuToolsShowCircles_Click();
    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar1_ButtonMenuClick(const QString& key);

    // Outer size of the window, frame included, and its client size, in twips.
    float Width() const;
    float Height() const;
    float ScaleWidth() const;
    float ScaleHeight() const;
    void SetOuterSizePixels(int width, int height);
    int16_t MousePointer() const { return m_mousePointer; }

    // Unit conversion of the main window, horizontal and vertical.
    static float ScaleX(float value, int16_t fromMode, int16_t toMode);
    static float ScaleY(float value, int16_t fromMode, int16_t toMode);

    // Surfaces.
    PictureSurface& Pic() override { return m_Pic; }
    PictureSurface& Pic1() override { return m_Pic1; }
    PictureSurface& Picture1() { return m_Picture1; }
    PictureSurface& Picture2() { return m_Picture2; }
    PictureSurface& picProgress() { return m_picProgress; }
    PictureSurface& PicLine() { return m_PicLine; }
    PictureSurface& PicPenColor() { return m_PicPenColor; }
    PictureSurface& PicBGrColor() { return m_PicBGrColor; }
    // The vector shadow of Pic1 or of a snapshot surface.
    VectorShadow& ShadowOf(const PictureSurface& surface);

    // The drawing as a document: the shadow of Pic1, the controls and the file name.
    DrawingDocument CurrentDocument() const;
    // Rebuilds the canvas from a document and sets the controls as it says; false,
    // changing nothing, when its canvas cannot be made.
    bool OpenDocument(const DrawingDocument& document);
    // The same with its canvas already drawn from it.
    bool OpenDocument(const DrawingDocument& document, const QImage& canvas);
    // Follows every change to the drawing or its settings: the recovery file is written
    // once the burst is over.
    void DrawingChanged();
    // At start-up: a drawing left by a copy that did not close is read in the background
    // and then offered back; answered(whether it was restored) follows the answer. False,
    // calling nothing, when there is nothing to offer. Until the answer the window
    // takes no commands, so that nothing changes a drawing that may yet be replaced.
    bool OfferRecovery(std::function<void(bool recovered)> answered);
    // The recovery file's jobs, and whether they are all done: nothing read, asked,
    // written or waiting to be written.
    RecoveryJobs& RecoveryWork() { return *m_recoveryJobs; }
    bool RecoveryIdle() const;
    // The outline of the next run, shown over the visible canvas and never drawn into it.
    // Asks for it again when anything it depends on has changed; cheap when nothing has.
    void UpdateOutline();
    // What the next run would draw now; the pointer stands in for the centre while
    // New position waits for its click.
    OutlineSettings CurrentOutlineSettings() const;
    OutlineComputer& OutlineWork() { return *m_outline; }
    // The outline the canvas shows now, or null.
    const CurveOutline* OutlineOnCanvas() const;

    // Editing the runs already drawn: never while a run draws or a rebuild runs.
    bool CanEditRuns() const;
    bool RebuildingCanvas() const;
    // Changes the drawing as the edit says and rebuilds the canvas from it in the
    // background, as one change that Undo takes back. Returns the shadow indices of
    // the runs the edit chose, where they now stand; nothing when nothing changed.
    std::optional<std::vector<std::size_t>> EditRuns(const DrawingEdit::Edit& edit);
    // The canvas shows what the drawing holds: a rebuild under way is waited for.
    void FinishRebuild();
    // Draws count steps one after another, each set up by apply(step), 0-based, and
    // started as Start starts a run: one change that Undo takes back whole, one progress
    // bar over all of them; Stop ends after the current turn. A step apply refuses ends it.
    void DrawAll(int count, const std::function<bool(int step)>& apply);

Q_SIGNALS:
    // Whether runs may be edited has changed, or a rebuild has shown its canvas.
    void EditingChanged();

public:

    // Controls, named as designed.
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdClear = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* HScroll2 = nullptr;
    QScrollBar* HScroll3 = nullptr;
    QScrollBar* HScroll4 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* BtnEnh1 = nullptr;
    QPushButton* BtnEnh2 = nullptr;
    ColorButton* BtnEnh3 = nullptr;
    ColorButton* BtnEnh4 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* Frame6 = nullptr;
    QLabel* Label3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 3> Panels{};
    QWidget* Frame1 = nullptr;
    QWidget* Frame3 = nullptr;
    QWidget* Frame7 = nullptr;
    QWidget* CoolBar1 = nullptr;
    LeftBand* CoolBar2 = nullptr;
    QWidget* CoolBar3 = nullptr;
    QWidget* CoolBar4 = nullptr;
    PictureBox* PicBox = nullptr;
    QToolBar* Toolbar1 = nullptr;

    // Menus.
    QAction* mnuFileNew = nullptr;
    QAction* mnuLoad = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* mnuFileSaveAs = nullptr;
    QAction* mnuFileExport = nullptr;
    QAction* mnuFilePrint = nullptr;
    QAction* mnuFilePrintSetup = nullptr;
    QAction* mnuFiuleExit = nullptr;
    QAction* mnuEditUndo = nullptr;
    QAction* mnuEditRedo = nullptr;
    QAction* mnuToolsExamples = nullptr;
    QAction* mnuToolsRuns = nullptr;
    QAction* mnuToolsColors = nullptr;
    QAction* mnuToolsPositionNew = nullptr;
    QAction* mnuToolsPositionCustom = nullptr;
    QAction* mnutoolsPositionCenter = nullptr;
    QAction* mnuToolsResize = nullptr;
    QAction* mnuToolsReport = nullptr;
    QAction* mnuToolsShowOutline = nullptr;
    QAction* mnuToolsShowCircles = nullptr;
    QAction* mnuHelpAbout = nullptr;
    QMenu* mnurefresh = nullptr;
    QAction* mnuRefreshRefresh = nullptr;
    QAction* mnuRefresPos = nullptr;
    // The typed values of HScroll1..HScroll4, at 0..3.
    std::array<BarValueEditor*, 4> BarEditors{};
    // Toolbar1's buttons by index 1..13 (separators hold null).
    std::array<QAction*, 14> Toolbar1Buttons{};

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // DrawingHost.
    RunInputs ReadRunInputs() override;
    void SetMousePointer(int16_t pointer) override;
    void SetStartCaption(const QString& caption) override;
    void ClearProgress() override;
    void SetDrawingTimeText(const QString& text) override;
    void Paint() override { frmMain_Paint(); }
    void PumpEvents() override;
    void RunStarted(const RunRecord& run) override;
    void TurnDrawn(int16_t turn, int32_t centreX, int32_t centreY, int16_t width) override;

    void BuildLayout();
    void BuildMenus();
    void BuildToolbar();
    void ConnectHandlers();
    void ConnectCanvas();
    void ConnectShadow();
    // What the drawing's state is made of, announced whenever it changes.
    void ConnectChanges();
    void ConnectRecovery();
    void WriteRecovery();
    // The question about a recovery file just read, and its answer carried out; true
    // when the drawing was restored.
    bool AnswerRecovery(const OrphanRead& read);
    // A recovery file that could not be read: kept, and the user told where and why.
    void KeepUnreadRecovery(const QString& changed, const QString& why, bool tryAgain);
    void TellRecoveryFailed(const QString& why);
    bool m_toldRecoveryWrite = false;
    // Accessible names and roles, and the keyboard's way through the window.
    void SetAccessibleNames();
    void SetKeyboardOrder();
    void LayoutBands();
    void PlaceAtStart();
    void DrawPenWidthSample();
    // The save question of New, Load and closing; false when the user cancels.
    bool SavePrompt();
    // Save and Save As; false when the drawing was not saved (refused, failed, cancelled).
    bool SaveDrawing();
    bool SaveDrawingAs();
    // Writes the drawing as a document, or Pic1's image as a BMP file, in the background;
    // a failure is told in a message box. A successful Save As also names the drawing.
    bool SaveTo(const QString& fileName, bool asDocument, bool saveAs);

    // File work in the background: the window answers meanwhile and shows that it is busy.
    enum class FileJob { None, Save, Open };
    // Runs work as a job and returns once apply has had its result, which it gets on the
    // interface thread in the same step as the window leaves its busy state.
    template <typename T>
    void RunFileJob(FileJob kind, const QString& status, std::function<T()> work,
                    const std::function<void(T&)>& apply);
    void BeginFileJob(FileJob kind, const QString& status);
    void EndFileJob();
    // Closing during file work: true when the close must wait for the work to end.
    bool DeferCloseForFileJob();
    FileJob m_fileJob = FileJob::None;
    bool m_closeAfterFileJob = false;
    // What the work disabled, to be enabled again after it; and the focus it moved.
    std::vector<QPointer<QAction>> m_actionsOffForFileJob;
    std::vector<QPointer<QWidget>> m_widgetsOffForFileJob;
    QPointer<QWidget> m_focusBeforeFileJob;

    // Clears both canvases to the snapshot's colour and draws its picture at the corner.
    // A snapshot taken before a crop also gives the canvas back its size.
    void RestoreSnapshot(const PictureSurface& from, bool withSize);
    void TakeRunSnapshot();
    void ChooseColorTarget(ColorButton* button, ColorButton* other, PictureSurface& box);
    void SetCaption();
    void ConnectOutline();
    void ShowOutline(const CurveOutline& outline);
    // Puts the outline on the canvas, leaving out what the pen has already drawn there.
    void PaintOutline(const CurveOutline& outline);
    void HideOutlineForRun();
    void ShowOutlineAfterRun();
    void FollowPointerWithOutline(float x, float y);
    void ConnectRebuild();
    void ConnectCircles();
    // The circles at the end of the turn just drawn, when they are shown.
    void ShowCirclesAfterTurn(int16_t turn, int32_t centreX, int32_t centreY);
    void RebuildDone(const QImage& canvas, uint64_t revision);
    // The history as the lines at 1..HistoryCount.
    QStringList HistoryLines() const;
    void SetHistoryLines(const QStringList& lines);
    QString RecordOfRun(const ShadowRun& run) const;

    PictureSurface m_Pic;
    PictureSurface m_Pic1;
    PictureSurface m_Picture1;
    PictureSurface m_Picture2;
    PictureSurface m_picProgress;
    PictureSurface m_PicLine;
    PictureSurface m_PicPenColor;
    PictureSurface m_PicBGrColor;
    VectorShadow m_shadow;
    VectorShadow m_picture1Shadow;
    VectorShadow m_picture2Shadow;
    // Whether restoring Picture1 or Picture2 sets the canvas to the snapshot's size.
    bool m_picture1Sized = false;
    bool m_picture2Sized = false;
    QTimer* m_recoveryWrite = nullptr;
    RecoveryJobs* m_recoveryJobs = nullptr;
    ImageCopyAhead m_copyAhead;
    // The export running in the background, if any, and whether closing waits for it.
    std::function<void()> m_cancelExport;
    bool m_closeAfterExport = false;

    QWidget* m_client = nullptr;
    PictureBox* m_PicLineBox = nullptr;
    PictureBox* m_PicPenColorBox = nullptr;
    PictureBox* m_PicBGrColorBox = nullptr;
    QWidget* m_toolbar3 = nullptr;
    QWidget* m_toolbar2 = nullptr;
    int16_t m_mousePointer = 0;
    bool m_loaded = false;
    bool m_placed = false;
    QSize m_startFrame;
    QSize m_startSize;
    std::unique_ptr<OutlineComputer> m_outline;
    std::optional<OutlineSettings> m_outlineRequested;
    std::optional<CurveOutline> m_outlineShown;
    std::optional<QPoint> m_pointerCentre;
    bool m_runDrawing = false;
    RebuildJob* m_rebuild = nullptr;
    // The history before and after the edit that the Undo snapshot holds, if it does.
    struct EditHistory {
        QStringList before;
        QStringList after;
    };
    std::optional<EditHistory> m_editHistory;
    // While DrawAll draws: the steps done before this one, of how many; and whether to
    // keep the snapshot of the first, and whether Stop was pressed.
    int m_stepsDone = 0;
    int m_stepsAll = 0;
    bool m_keepSnapshot = false;
    bool m_stopAll = false;
    // The run whose circles are shown, and the last step of its turns from their base.
    RunRecord m_circlesRun;
    float m_circlesLastStep = 0;
};

// The one main window, created on first use.
frmMain& MainForm();
bool MainFormExists();
void DestroyMainForm();
