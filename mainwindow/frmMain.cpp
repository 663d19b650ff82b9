// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Layout and life cycle of the main window.
#include "mainwindow/frmMain.h"

#include "canvas/PictureBox.h"
#include "core/AppState.h"
#include "core/DrawingChanges.h"
#include "core/mdlConst.h"
#include "dialogs/MeasurementUnits.h"
#include "dialogs/frmColors.h"
#include "mainwindow/ColorButton.h"
#include "mainwindow/LeftBand.h"
#include "mainwindow/ResizeRules.h"
#include "mainwindow/StopResize.h"
#include "mainwindow/mdlToolTip.h"
#include "platform/BackColor.h"
#include "platform/MessageBox.h"
#include "document/Recovery.h"
#include "platform/Twips.h"
#include "platform/WindowSize.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

#include <cmath>
#include <memory>

using MeasurementUnits::Axis;

namespace {

// Design client size and the fixed places of the viewport, twips.
constexpr int kDesignClientWidth = 9255;
constexpr int kDesignClientHeight = 6495;
// Smallest window, frame included, in pixels.
constexpr int kMinTrackWidth = 620;
constexpr int kMinTrackHeight = 480;
// The viewport clears the left band (1935 wide) by 105 twips and the top band (600 high) by 120.
// On the right, 2040 + 6975 = 9015 leaves 240 of the 9255 client width. frmMain_Resize subtracts
// kFrame1Left and kFrame1Top too, so the origin stays put while the size follows the window.
constexpr int kFrame1Left = 2040;
constexpr int kFrame1Top = 720;
constexpr int kFrame1DesignWidth = 6975;
constexpr int kFrame1DesignHeight = 4095;
// Band thicknesses, twips.
constexpr int kStatusBarHeight = 375;
constexpr int kCoolBar3Height = 720;
constexpr int kCoolBar4Height = 450;
constexpr int kCoolBar2Width = 1935;

// The application workspace colour of the classic desktop.
const QColor kWorkspace(0xAB, 0xAB, 0xAB);
const QColor kBandColour = QColor::fromRgb(OleToRgb(kBandColor));

// The one owner of the window, shared by the three functions that create, test and destroy it. As
// a function-local static it comes into being on the first call, so it does not depend on the
// order in which other statics are initialised.
std::unique_ptr<frmMain>& MainFormSlot()
{
    static std::unique_ptr<frmMain> form;
    return form;
}

QFont BandLabelFont()
{
    QFont f = QApplication::font();
    f.setBold(true);
    return f;
}

// A left-band label: white, bold, centred, on the band's own background.
QLabel* BandLabel(const QString& text, QWidget* parent, const QRect& twips)
{
    // The rectangle's four numbers are twips even though QRect usually carries pixels; TwipsRect
    // converts them. The parent owns the label, so callers may drop the returned pointer.
    auto* label = new QLabel(text, parent);
    label->setFont(BandLabelFont());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    label->setGeometry(TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    return label;
}

// A caption as wide as its longest text where the font is wider than the design's; the bar
// to its right gives up what the caption takes, keeping its right end.
void FitCaptionBesideBar(QLabel* caption, const QString& longest, QWidget* bar)
{
    const int extra = caption->fontMetrics().horizontalAdvance(longest) + 2 * caption->margin() - caption->width();
    if (extra <= 0)
        return;
    caption->resize(caption->width() + extra, caption->height());
    const QRect g = bar->geometry();
    bar->setGeometry(g.x() + extra, g.y(), std::max(g.width() - extra, g.height() * 3), g.height());
}

// A frame holding one parameter bar, as the bottom band shows them.
QGroupBox* BarFrame(const QString& caption, QWidget* parent, const QRect& twips, QScrollBar*& bar, int minimum,
                    int maximum, int value, int largeChange)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setGeometry(TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    SetBackground(frame, kBandColour);
    bar = new QScrollBar(Qt::Horizontal, frame);
    bar->setRange(minimum, maximum);
    bar->setValue(value);
    bar->setSingleStep(1);
    bar->setPageStep(largeChange);
    // Right and Up raise the value, as the thumb moves; scroll bars invert this by default.
    bar->setInvertedControls(false);
    bar->setGeometry(TwipsRect(120, 270, twips.width() - 240, 255));
    return frame;
}

} // namespace

frmMain& MainForm()
{
    auto& slot = MainFormSlot();
    // The slot is filled before frmMain_Load runs, so anything the load calls may use MainForm()
    // and gets this same window. The constructor has no such freedom: the slot is still empty
    // while it runs, and a call to MainForm() from there would start building a second window.
    if (!slot) {
        slot = std::make_unique<frmMain>();
        slot->frmMain_Load();
    }
    return *slot;
}

// Looks at the slot without filling it, for callers that must not bring the window into being just
// by asking.
bool MainFormExists()
{
    return static_cast<bool>(MainFormSlot());
}

// reset() empties the slot before it deletes the window, so MainFormExists() already answers false
// while the destructor runs. A later MainForm() would build and load a new window.
void DestroyMainForm()
{
    MainFormSlot().reset();
}

frmMain::frmMain()
    : m_Pic(QStringLiteral("Pic"), 2)
    , m_Pic1(QStringLiteral("Pic1"), 2)
    , m_Picture1(QStringLiteral("Picture1"), 2)
    , m_Picture2(QStringLiteral("Picture2"), 2)
    , m_picProgress(QStringLiteral("picProgress"), 2)
    , m_PicLine(QStringLiteral("PicLine"), 2)
    , m_PicPenColor(QStringLiteral("PicPenColor"), 2)
    , m_PicBGrColor(QStringLiteral("PicBGrColor"), 2)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(mdlConst::ProgramIcon());
    BuildLayout();
    BuildMenus();
    BuildToolbar();
    ConnectHandlers();
    // After the Change handlers: the state they set is in place when it is announced.
    ConnectChanges();
    ConnectCanvas();
    ConnectShadow();
    ConnectRebuild();
    ConnectCircles();
    ConnectRecovery();
    ConnectOutline();
    SetAccessibleNames();
    SetKeyboardOrder();
}

// The explicit delete of the client widget matters because C++ destroys members before base
// classes. Left to QWidget's destructor, the picture boxes would outlive the m_Pic surfaces they
// were built on.
frmMain::~frmMain()
{
    if (m_cancelExport)
        m_cancelExport();
    // No outline arrives for widgets that are gone.
    m_outline.reset();
    // Widgets that show surfaces go before the surfaces they show.
    delete m_client;
    m_client = nullptr;
}

void frmMain::BuildLayout()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    // The docked bands follow the client area whenever it changes size.
    m_client->installEventFilter(this);
    setCentralWidget(m_client);
    SetBackground(m_client, kWorkspace);

    // The small background picture sits at the client's top-left corner, behind everything.
    auto* backdrop = new QLabel(m_client);
    backdrop->setPixmap(QPixmap(QStringLiteral(":/formpicture.png")));
    backdrop->move(0, 0);
    backdrop->adjustSize();

    CoolBar1 = new QWidget(m_client);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    SetBackground(CoolBar1, QApplication::palette().color(QPalette::Button),
                  QApplication::palette().color(QPalette::ButtonText));

    // Bottom bands, from the lowest up.
    StatusBar1 = new QStatusBar(m_client);
    StatusBar1->setSizeGripEnabled(false);
    SetBackground(StatusBar1, QApplication::palette().color(QPalette::Window),
                  QApplication::palette().color(QPalette::WindowText));
    for (auto& panel : Panels) {
        panel = new QLabel(StatusBar1);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(3, 0, 3, 0);
    }
    StatusBar1->addWidget(Panels[0], 2);
    StatusBar1->addWidget(Panels[1], 3);
    StatusBar1->addWidget(Panels[2], 2);
    Panels[1]->setText(QStringLiteral("Time of drawing:"));
    Panels[2]->setText(QStringLiteral("X: 0, Y: 0"));

    CoolBar3 = new QWidget(m_client);
    CoolBar3->setObjectName(QStringLiteral("CoolBar3"));
    SetBackground(CoolBar3, kBandColour);
    m_toolbar3 = new QWidget(CoolBar3);
    Frame3 = new QWidget(m_toolbar3);
    SetBackground(Frame3, kBandColour);
    Frame3->setGeometry(TwipsRect(-100, -340, 12615, 1335));
    Frame4 = BarFrame(QStringLiteral("Radius of the first circle"), Frame3, QRect(120, 360, 3255, 615), HScroll2, 1,
                      150, 50, 10);
    Frame5 = BarFrame(QStringLiteral("Radius of the second circle"), Frame3, QRect(3480, 360, 3255, 615), HScroll3, -80,
                      80, 32, 10);
    Frame6 = BarFrame(QStringLiteral("Inner Offset"), Frame3, QRect(6840, 360, 2175, 615), HScroll4, 0, 30, 10, 10);

    CoolBar4 = new QWidget(m_client);
    CoolBar4->setObjectName(QStringLiteral("CoolBar4"));
    SetBackground(CoolBar4, kBandColour);
    m_toolbar2 = new QWidget(CoolBar4);
    Frame7 = new QWidget(m_toolbar2);
    SetBackground(Frame7, kBandColour);
    Frame7->setGeometry(TwipsRect(-240, -120, 10575, 615));
    m_picProgress.SetGeometryPixels(TwipsRect(240, 200, 4815, 255));
    m_picProgress.SetBackColor(0xFFFFFF);
    m_picProgress.SetForeColor(0);
    m_picProgress.SetFont(QApplication::font());
    new PictureBox(m_picProgress, Frame7);
    Label3 = new QLabel(QStringLiteral("Graphic level:"), Frame7);
    Label3->setGeometry(TwipsRect(5160, 240, 1335, 255));
    HScroll1 = new QScrollBar(Qt::Horizontal, Frame7);
    HScroll1->setRange(1, 16);
    HScroll1->setValue(12);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(1);
    HScroll1->setInvertedControls(false);
    HScroll1->setGeometry(TwipsRect(6600, 200, 2535, 255));
    FitCaptionBesideBar(Label3, QStringLiteral("Graphic level: 16"), HScroll1);

    // The left band and its pen and colour controls.
    CoolBar2 = new LeftBand(m_client);
    CoolBar2->setObjectName(QStringLiteral("CoolBar2"));
    BandLabel(QStringLiteral("Pen Width"), CoolBar2, QRect(240, 1080, 1455, 255));
    BtnEnh2 = new QPushButton(QStringLiteral("<"), CoolBar2);
    BtnEnh2->setGeometry(TwipsRect(240, 1320, 375, 375));
    Text1 = new QLineEdit(CoolBar2);
    Text1->setGeometry(TwipsRect(720, 1440, 495, 285));
    Text1->setAlignment(Qt::AlignLeft);
    SetBoxColor(Text1, 0xFFFFFF);
    BtnEnh1 = new QPushButton(QStringLiteral(">"), CoolBar2);
    BtnEnh1->setGeometry(TwipsRect(1320, 1320, 375, 375));
    m_PicLine.SetGeometryPixels(TwipsRect(240, 1800, 1455, 255));
    m_PicLine.SetScaleMode(PictureSurface::kScalePixels);
    m_PicLine.SetAutoRedraw(true);
    m_PicLine.SetBackColor(0xFFFFFF);
    m_PicLineBox = new PictureBox(m_PicLine, CoolBar2);
    BandLabel(QStringLiteral("Colors"), CoolBar2, QRect(240, 2280, 1455, 255));
    BandLabel(QStringLiteral("Pen"), CoolBar2, QRect(120, 2640, 1575, 255));
    m_PicPenColor.SetGeometryPixels(TwipsRect(1200, 2880, 615, 375));
    m_PicPenColor.SetBackColor(0x000000);
    m_PicPenColorBox = new PictureBox(m_PicPenColor, CoolBar2);
    BandLabel(QStringLiteral("Background"), CoolBar2, QRect(120, 3360, 1695, 255));
    BtnEnh4 = new ColorButton(CoolBar2);
    BtnEnh4->setGeometry(TwipsRect(120, 3600, 615, 375));
    m_PicBGrColor.SetGeometryPixels(TwipsRect(1200, 3600, 615, 375));
    m_PicBGrColor.SetBackColor(0xFFFFFF);
    m_PicBGrColorBox = new PictureBox(m_PicBGrColor, CoolBar2);

    // The viewport and its canvas; the backing copy and snapshots are never shown.
    Frame1 = new QWidget(m_client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    SetBackground(Frame1, kWorkspace);
    Frame1->setGeometry(TwipsRect(kFrame1Left, kFrame1Top, kFrame1DesignWidth, kFrame1DesignHeight));
    m_Pic.SetAutoSize(true);
    m_Pic1.SetAutoSize(true);
    m_Pic1.SetAutoRedraw(true);
    m_Picture1.SetAutoSize(true);
    m_Picture1.SetAutoRedraw(true);
    m_Picture2.SetAutoSize(true);
    m_Picture2.SetAutoRedraw(true);
    const QRect canvas = TwipsRect(0, 0, kFrame1DesignWidth, kFrame1DesignHeight);
    m_Pic.SetGeometryPixels(canvas);
    m_Pic1.SetGeometryPixels(canvas);
    PicBox = new PictureBox(m_Pic, Frame1);
    PicBox->setObjectName(QStringLiteral("Pic"));

    // Buttons placed on the form over the left band.
    cmdStart = new QPushButton(QStringLiteral("Start"), m_client);
    cmdStart->setGeometry(TwipsRect(240, 720, 1455, 375));
    cmdClear = new QPushButton(QStringLiteral("Clear"), m_client);
    cmdClear->setGeometry(TwipsRect(240, 1080, 1455, 375));
    BtnEnh3 = new ColorButton(m_client);
    BtnEnh3->setGeometry(TwipsRect(120, 3480, 615, 375));

    m_client->resize(TwipsToPixelsX(kDesignClientWidth), TwipsToPixelsY(kDesignClientHeight));
    PlaceAtStart();
    LayoutBands();
}

// The frame is known only once the window manager has framed the window; the first
// activation places the window again if the frame has changed since.
void frmMain::PlaceAtStart()
{
    // The main window's own size covers the menu bar as well as the central widget, so the bar's
    // height is added to the design client height.
    const QSize client(TwipsToPixelsX(kDesignClientWidth),
                       TwipsToPixelsY(kDesignClientHeight) + menuBar()->sizeHint().height());
    m_startFrame = FrameSize(this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen to ask, the available area is made exactly as large as the framed window.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), client + m_startFrame);
    const QRect outer = StartWindowRect(client, m_startFrame, QSize(kMinTrackWidth, kMinTrackHeight), available);
    // QWidget::resize takes a size without the frame while move places the frame's corner, so the
    // frame is subtracted for the first and not for the second.
    resize(outer.size() - m_startFrame);
    move(outer.topLeft());
    // Kept so that event() can tell at the first activation whether the window still has the size
    // given here.
    m_startSize = size();
}

void frmMain::LayoutBands()
{
    // The bands are stacked from the bottom edge up. At the design height of 6495 twips the status
    // bar starts at 6120, CoolBar3 at 5400 and CoolBar4 at 4950, which leaves CoolBar2 the 4350
    // between 600 and 4950. Each thickness is converted to pixels once and then summed, so
    // rounding opens no gap between neighbours.
    const int w = m_client->width();
    const int h = m_client->height();
    const int top = TwipsToPixelsY(kCoolBar1Height);
    const int status = TwipsToPixelsY(kStatusBarHeight);
    const int band3 = TwipsToPixelsY(kCoolBar3Height);
    const int band4 = TwipsToPixelsY(kCoolBar4Height);
    CoolBar1->setGeometry(0, 0, w, top);
    StatusBar1->setGeometry(0, h - status, w, status);
    CoolBar3->setGeometry(0, h - status - band3, w, band3);
    m_toolbar3->setGeometry(0, 0, w, band3);
    CoolBar4->setGeometry(0, h - status - band3 - band4, w, band4);
    m_toolbar2->setGeometry(0, 0, w, band4);
    // The left band takes what the others leave; in a very short client that remainder would be
    // negative, so it stops at 0.
    CoolBar2->setGeometry(0, top, TwipsToPixelsX(kCoolBar2Width), std::max(0, h - status - band3 - band4 - top));
    // BuildLayout calls this before BuildToolbar has run, when Toolbar1 is still null.
    if (Toolbar1)
        Toolbar1->setGeometry(0, 0, w, top);
    // The buttons placed on the form stay above the band.
    cmdStart->raise();
    cmdClear->raise();
    BtnEnh3->raise();
}

float frmMain::Width() const
{
    return PixelsToTwipsX(frameGeometry().width());
}

float frmMain::Height() const
{
    return PixelsToTwipsY(frameGeometry().height());
}

float frmMain::ScaleWidth() const
{
    return PixelsToTwipsX(m_client->width());
}

float frmMain::ScaleHeight() const
{
    // Measures the central widget, so the menu bar is left out here, whereas Height() counts both
    // it and the frame.
    return PixelsToTwipsY(m_client->height());
}

void frmMain::SetOuterSizePixels(int width, int height)
{
    SetOuterSize(this, QSize(width, height));
}

float frmMain::ScaleX(float value, int16_t fromMode, int16_t toMode)
{
    return MeasurementUnits::Convert(value, fromMode, toMode, Axis::Horizontal);
}

float frmMain::ScaleY(float value, int16_t fromMode, int16_t toMode)
{
    return MeasurementUnits::Convert(value, fromMode, toMode, Axis::Vertical);
}

void frmMain::ConnectChanges()
{
    DrawingChanges& changes = Changes();
    const auto announce = [&changes] { changes.Announce(); };
    // The radii, the offset and the graphic level; the pen's width.
    for (QScrollBar* bar : {HScroll1, HScroll2, HScroll3, HScroll4})
        connect(bar, &QScrollBar::valueChanged, &changes, announce);
    connect(Text1, &QLineEdit::textChanged, &changes, announce);
    // The colours, and the canvas: its size, its picture and the runs on it. A run's
    // turns are one change, announced when it ends.
    connect(&m_PicPenColor, &PictureSurface::Changed, &changes, announce);
    connect(&m_PicBGrColor, &PictureSurface::Changed, &changes, announce);
    connect(&m_Pic1, &PictureSurface::GeometryChanged, &changes, announce);
    connect(&m_Pic1, &PictureSurface::Changed, &changes, [this, announce] {
        if (!m_runDrawing)
            announce();
    });
    // The caption names the file, which every change may come with.
    connect(&changes, &DrawingChanges::Changed, this, &frmMain::SetCaption);
}

void frmMain::SetCaption()
{
    setWindowTitle(QStringLiteral("Tesmar Gyrano - ") + App().FileName);
}

void frmMain::frmMain_Load()
{
    ApplicationState& app = App();
    app.FileName = QStringLiteral("New.bmp");
    app.IsModified = kFalse;
    // The limits are pixels of the framed window; the two zeros set no maximum. frmMain_Unload
    // takes them off again.
    StopResize::SetMinMax(this, kMinTrackWidth, kMinTrackHeight, 0, 0);
    // The bars received their values in BuildLayout, before any handler was connected, so the
    // three handlers are called by hand to act on those values.
    HScroll2_Change();
    HScroll3_Change();
    HScroll4_Change();
    app.PenWidth = 1;
    Text1->setText(QStringLiteral("1"));
    app.NewPositionMode = kFalse;
    // The viewport still has its design size: the layout first runs on activation.
    const float frameWidth = kFrame1DesignWidth;
    const float frameHeight = kFrame1DesignHeight;
    // The centre is kept in whole pixels. At 15 twips to the pixel, 6975 / 2 = 3487.5 twips is
    // 232.5 pixels, and lrint in the default rounding mode takes a tie to the even number, 232.
    // The vertical 2047.5 twips is 136.5 pixels and becomes 136.
    app.CenterX
        = static_cast<int32_t>(std::lrint(ScaleX(frameWidth / 2, MeasurementUnits::kTwips, MeasurementUnits::kPixels)));
    app.CenterY = static_cast<int32_t>(
        std::lrint(ScaleY(frameHeight / 2, MeasurementUnits::kTwips, MeasurementUnits::kPixels)));
    app.GraphicLevel = 1;
    HScroll1->setValue(12);
    ItizializToolTip();
    show();
    BtnEnh3_Click();
    SetCaption();
    app.HasFileName = kFalse;
    // These sizes are in twips. Picture1 gets its size here for the first time, since BuildLayout
    // gave one only to Pic and Pic1.
    for (PictureSurface* s : {&m_Pic, &m_Pic1, &m_Picture1}) {
        s->SetWidth(frameWidth);
        s->SetHeight(frameHeight);
    }
    // Set only now, so that the resize and activation events set off by show() above do not lay
    // out a half-loaded window.
    m_loaded = true;
    UpdateOutline();
}

void frmMain::frmMain_Activate()
{
    frmMain_Resize();
}

bool frmMain::event(QEvent* e)
{
    const bool handled = QMainWindow::event(e);
    // Activation comes again whenever the user returns to the window. m_placed limits the
    // placement check to the first time, while the layout below is repeated at each one.
    if (e->type() == QEvent::WindowActivate && m_loaded) {
        if (!m_placed) {
            m_placed = true;
            if (size() == m_startSize && FrameSize(this) != m_startFrame)
                PlaceAtStart();
        }
        // Runs after any second placement, so the viewport is fitted to the final size.
        frmMain_Activate();
    }
    return handled;
}

bool frmMain::eventFilter(QObject* watched, QEvent* e)
{
    // A widget already has its new size when its resize event is sent, so LayoutBands can read it
    // from m_client.
    if (watched == m_client && e->type() == QEvent::Resize)
        LayoutBands();
    // The filter only watches; passing on the base class's answer lets the client still receive
    // its event.
    return QMainWindow::eventFilter(watched, e);
}

void frmMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // During the load the viewport keeps its design size; the first activation lays it out.
    if (m_loaded)
        frmMain_Resize();
}

void frmMain::frmMain_Resize()
{
    if (ScaleWidth() == 0 || isMinimized())
        return;
    // Both frames start left of their toolbars, by 100 and 240 twips, so 500 extra still carries
    // them 400 and 260 past the right edge and that edge never shows.
    const float frame3Width = ScaleWidth() + 500;
    Frame3->resize(TwipsToPixelsX(frame3Width), Frame3->height());
    Frame7->resize(TwipsToPixelsX(frame3Width), Frame7->height());
    // Width() and Height() include the window frame, so the margins must cover it too. Of the 2400
    // below, the three bottom bands take 375 + 720 + 450 = 1545, and the other 855 are left for
    // the frame, the menu bar and a gap.
    const float frameWidth = Width() - kFrame1Left - 240;
    const float frameHeight = Height() - kFrame1Top - 2400;
    // A small window can make either figure negative, so the viewport is held at 0.
    Frame1->resize(std::max(0, TwipsToPixelsX(frameWidth)), std::max(0, TwipsToPixelsY(frameHeight)));

    CanvasPlacement canvas;
    // The placement works in twips throughout. The inner size is in the surface's own scale mode
    // and has to be converted; the outer sizes and positions are passed as they are.
    canvas.innerWidth = ScaleX(m_Pic.ScaleWidth(), m_Pic.ScaleMode(), MeasurementUnits::kTwips);
    canvas.innerHeight = ScaleY(m_Pic.ScaleHeight(), m_Pic.ScaleMode(), MeasurementUnits::kTwips);
    canvas.outerWidth = m_Pic.Width();
    canvas.outerHeight = m_Pic.Height();
    canvas.backingWidth = m_Pic1.Width();
    canvas.backingHeight = m_Pic1.Height();
    canvas.left = m_Pic.Left();
    canvas.top = m_Pic.Top();
    canvas.backingLeft = m_Pic1.Left();
    canvas.backingTop = m_Pic1.Top();
    ApplyCanvasRules(canvas, frameWidth, frameHeight);
    // ApplyCanvasRules changes the structure in place, and only the four positions are taken back
    // from it, so this method moves the surfaces without resizing them.
    m_Pic.Move(canvas.left, canvas.top);
    m_Pic1.Move(canvas.backingLeft, canvas.backingTop);
}

void frmMain::closeEvent(QCloseEvent* e)
{
    if (DeferCloseForFileJob()) {
        e->ignore();
        return;
    }
    // An export in progress is cancelled first; the window closes once it has ended.
    if (m_cancelExport) {
        m_cancelExport();
        m_closeAfterExport = true;
        e->ignore();
        return;
    }
    int16_t cancel = 0;
    frmMain_Unload(cancel);
    if (cancel != 0) {
        e->ignore();
        return;
    }
    // A closed window computes no more outlines, not even after a run it interrupted.
    m_loaded = false;
    if (m_outline)
        m_outline->Cancel();
    e->accept();
}

void frmMain::frmMain_Unload(int16_t& cancel)
{
    ApplicationState& app = App();
    if (!SavePrompt()) {
        cancel = 1;
        ColorsForm().ShowOwnedBy(this);
        return;
    }
    // Closed on purpose: nothing is left to recover, not even by a write under way.
    m_recoveryJobs->Close();
    StopResize::RestoreWndProc();
    mdlToolTip::DestroyToolTips();
    app.ColorTarget = nullptr;
    // A run pumping events when the window closed ends before its next turn.
    if (cmdStart->text() == QStringLiteral("Stop"))
        app.StopRequested = kTrue;
    if (ColorsFormExists())
        ColorsForm().hide();
}

void frmMain::ItizializToolTip()
{
    constexpr OleColor kTipBack = 0xEC6842;
    constexpr OleColor kTipText = 0xFFFFFF;
    // The widget pointers are copied as the table is built, so this has to run after BuildLayout;
    // a row for a control not yet created would hold null.
    const std::pair<QWidget*, const char*> tips[] = {
        {cmdStart, "Press this button for start /stop of drawing"},
        {cmdClear, "Press this button for clear your workspace"},
        {m_PicLineBox, "Pen Width (Example)"},
        {BtnEnh1, "Increase Pen Width"},
        {BtnEnh2, "Decrease Pen Width"},
        {m_PicPenColorBox, "The current colour"},
        {m_PicBGrColorBox, "The current colour"},
        {BtnEnh3, "Press to change Pen color"},
        {BtnEnh4, "Press to change Background color"},
        {HScroll2, "Double-click the caption, or press Enter, to type the radius"},
        {HScroll3, "Double-click the caption, or press Enter, to type the radius"},
        {HScroll4, "Double-click the caption, or press Enter, to type the offset"},
        {HScroll1, "Double-click the caption, or press Enter, to type the graphic level"},
    };
    mdlToolTip::InitCommonCtls(4);
    mdlToolTip::CreateToolTip(this, kTrue);
    for (const auto& [control, text] : tips)
        mdlToolTip::AddToolTip(control, QString::fromLatin1(text), kTipBack, kTipText, 150, 1000, 3000, kTrue);
}

void frmMain::frmMain_Paint()
{
    // Pic1 keeps the drawing and Pic shows it, so the visible canvas is refreshed and then filled
    // again from Pic1's stored image. A run reaches this through DrawingHost's Paint(). The
    // outline is not part of that image and is brought up to date last.
    m_Pic.Refresh();
    m_Pic.PaintPicture(m_Pic1.PersistentImage(), 0, 0);
    UpdateOutline();
}
