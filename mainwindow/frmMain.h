// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/ImageCopyAhead.h"
#include "canvas/PictureSurface.h"
#include "core/CurveOutline.h"
#include "document/DrawingDocument.h"
#include "document/VectorShadow.h"
#include "core/mdlGyrano.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>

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
    bool CanvasCopiedAhead() const { return m_copyAhead.Ready(); }
    void EnUndo(bool enabled);
    void EnRedo(bool enabled);
    void mnuEditUndo_Click();
    void mnuEditRedo_Click();

    // Picture files.
    void mnuFileNew_Click();
    void mnuLoad_Click();
    // Load's steps after its dialog: false, with the reason, when the file is no picture.
    bool LoadPictureFile(const QString& path, QString* error = nullptr);
    // The file named on the command line, loaded as Load would; a refusal is told.
    void OpenAtStart(const QString& path);
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileExport_Click();
    void mnuFiuleExit_Click();

    // Printing, the report, positioning and the other windows.
    void mnuFilePrint_Click();
    void mnuFilePrintSetup_Click();
    void mnuToolsExamples_Click();
    void mnuToolsRuns_Click();
    void mnuToolsPositionNew_Click();
    void mnuToolsPositionCustom_Click();
    void mnutoolsPositionCenter_Click();
    void mnuToolsResize_Click();
    void mnuToolsReport_Click();
    void mnuHelpAbout_Click();
    void mnuRefreshRefresh_Click();
    void mnuRefresPos_Click();
    void mnuToolsShowOutline_Click();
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
    // Called after every change to the drawing or its settings; the recovery file follows.
    void DrawingChanged();
    // At start-up: a drawing left by a copy that did not close is offered back; true
    // when it was restored.
    bool OfferRecovery();
    // The outline of the next run, shown over the visible canvas and never drawn into it.
    // Asks for it again when anything it depends on has changed; cheap when nothing has.
    void UpdateOutline();
    // What the next run would draw now; the pointer stands in for the centre while
    // New position waits for its click.
    OutlineSettings CurrentOutlineSettings() const;
    OutlineComputer& OutlineWork() { return *m_outline; }
    // The outline the canvas shows now, or null.
    const CurveOutline* OutlineOnCanvas() const;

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
    QAction* mnuToolsPositionNew = nullptr;
    QAction* mnuToolsPositionCustom = nullptr;
    QAction* mnutoolsPositionCenter = nullptr;
    QAction* mnuToolsResize = nullptr;
    QAction* mnuToolsReport = nullptr;
    QAction* mnuToolsShowOutline = nullptr;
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
    void ConnectRecovery();
    void WriteRecovery();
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
    // Writes Pic1's image as a BMP file; a failure is told in a message box.
    bool SaveCanvas(const QString& fileName);
    // Writes the drawing as a document; a failure is told in a message box.
    bool SaveDocument(const QString& fileName);

    // Clears both canvases to the snapshot's colour and draws its picture at the corner.
    void RestoreSnapshot(const PictureSurface& from);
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
    QTimer* m_recoveryWrite = nullptr;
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
};

// The one main window, created on first use.
frmMain& MainForm();
bool MainFormExists();
void DestroyMainForm();
