// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/frmExamples.h"

#include "canvas/PictureBox.h"
#include "canvas/PictureFile.h"
#include "mainwindow/frmMain.h"
#include "platform/BackColor.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/WindowSize.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <limits>

namespace {

// Pages through a catalogue of examples, showing a picture and a list of steps for each, and
// writes a step's settings into the main window's controls. A single window is kept in a static
// slot: ExamplesForm builds and loads it on demand, and closing empties the slot. Loading reads
// the catalogue and then moves on by one example; from there ShowExample is the one place that
// changes the current example, its preview and its steps together. Apply and Draw all both go
// through ApplyStep, which turns a list row into a catalogue step. Catalogue entries count from 1
// and list rows from 0.
constexpr int kMessageStyle = MessageBox::kCritical | MessageBox::kSystemModal;

QPointer<frmExamples>& ExamplesSlot()
{
    // A QPointer turns null by itself when the window is destroyed, so the slot cannot keep a
    // dangling pointer.
    static QPointer<frmExamples> form;
    return form;
}

QString& ProgramFolderOverride()
{
    static QString folder;
    return folder;
}

// The face of the Back and Next buttons: a small blue disc with a white arrow.
QIcon ArrowFace(bool pointsRight)
{
    constexpr int kSide = 17;
    QPixmap face(kSide, kSide);
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(6, 5), 12);
    shade.setColorAt(0, QColor(0x6F, 0x9C, 0xF2));
    shade.setColorAt(1, QColor(0x1A, 0x3F, 0xB0));
    p.setPen(QPen(QColor(0x12, 0x2C, 0x80), 1));
    p.setBrush(shade);
    // The half-pixel inset keeps the one-pixel outline within the 17-pixel face: it is drawn
    // around 0.5 to 16.5 and so covers 0 to 17.
    p.drawEllipse(QRectF(0.5, 0.5, kSide - 1, kSide - 1));
    QPainterPath arrow;
    // The two arrows mirror each other about the middle, x = 8.5: tips at 12.5 and 4.5, backs at 6
    // and 11.
    const qreal tip = pointsRight ? 12.5 : 4.5;
    const qreal back = pointsRight ? 6.0 : 11.0;
    arrow.moveTo(tip, 8.5);
    arrow.lineTo(back, 4.5);
    arrow.lineTo(back, 12.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    return QIcon(face);
}

QString TrimmedRight(const QString& text)
{
    // Strips spaces only, not tabs or other white space. A text made up of spaces comes out empty,
    // which ApplyStep treats as no step.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

// A scroll-bar write as the user would make it; false when the value is outside the
// bar's range or the 16-bit range the value passes through.
bool WriteBar(QScrollBar* bar, int32_t value)
{
    // Tested before the bar's own range, so 32768 is refused here even if the bar would take it.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        return false;
    // QScrollBar::setValue would silently clamp a value outside the range; testing first turns
    // that into a refusal the caller can report.
    if (value < bar->minimum() || value > bar->maximum())
        return false;
    bar->setValue(value);
    return true;
}

} // namespace

frmExamples& ExamplesForm()
{
    auto& slot = ExamplesSlot();
    if (!slot) {
        // The slot is filled before loading starts, so a call to this function made while the load
        // shows its message finds this window and does not build a second one.
        slot = new frmExamples(&MainForm());
        slot->frmExamples_Load();
    }
    return *slot;
}

bool ExamplesFormExists()
{
    return !ExamplesSlot().isNull();
}

void frmExamples::SetProgramFolder(const QString& folder)
{
    ProgramFolderOverride() = folder;
}

QString frmExamples::ProgramFolder()
{
    const QString& folder = ProgramFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

// Only builds and connects; the catalogue is read by frmExamples_Load, which ExamplesForm calls
// once the window is in the slot.
frmExamples::frmExamples(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_Picture1(QStringLiteral("Picture1"))
{
    setObjectName(QStringLiteral("frmExamples"));
    setWindowTitle(QStringLiteral("Examples"));
    // Unloading destroys the window; the next opening builds and reads everything afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    SetBackColor(this, kBandColor);
    setFixedSize(TwipsSize(kWidthTwips, kHeightTwips));
    BuildLayout();
    ConnectHandlers();
}

// Members are destroyed before the QWidget base deletes its children, so leaving Frame1 to Qt
// would let the picture widget outlive m_Picture1.
frmExamples::~frmExamples()
{
    // The widget that shows Picture1 goes before the surface it shows.
    delete Frame1;
    Frame1 = nullptr;
    Picture1Box = nullptr;
}

void frmExamples::BuildLayout()
{
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(600, 240, 3855, 3855));
    SetBackColor(Frame1, kBandColor);

    // An empty preview shows nothing: the box has the frame's colour and no border.
    m_Picture1.SetBackColor(kBandColor);
    m_Picture1.SetAutoSize(true);
    m_Picture1.SetGeometryPixels(TwipsRect(600, 600, 2655, 2670));
    Picture1Box = new PictureBox(m_Picture1, Frame1);
    Picture1Box->setObjectName(QStringLiteral("Picture1"));

    cmdBack = new QPushButton(this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setGeometry(TwipsRect(120, 3720, 375, 375));
    cmdBack->setIcon(ArrowFace(false));
    cmdBack->setAccessibleName(QStringLiteral("Back"));

    cmdNext = new QPushButton(this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->setGeometry(TwipsRect(4560, 3720, 375, 375));
    cmdNext->setIcon(ArrowFace(true));
    cmdNext->setAccessibleName(QStringLiteral("Next"));

    cmbStep = new QComboBox(this);
    cmbStep->setObjectName(QStringLiteral("cmbStep"));
    cmbStep->setEditable(false);
    cmbStep->setGeometry(TwipsRect(600, 4560, 2655, 315));

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(3360, 4560, 1575, 375));

    cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdApply->setGeometry(TwipsRect(3360, 4920, 1575, 375));

    cmdDrawAll = new QPushButton(QStringLiteral("&Draw all"), this);
    cmdDrawAll->setObjectName(QStringLiteral("cmdDrawAll"));
    cmdDrawAll->setAccessibleName(QStringLiteral("Draw all"));
    cmdDrawAll->setAccessibleDescription(QStringLiteral("Draws every step of the example onto the canvas"));
    cmdDrawAll->setGeometry(TwipsRect(600, 4920, 2655, 375));

    // Sets the keyboard order by use, starting at the step list; without it Tab would follow
    // creation order and reach Back and Next first.
    setTabOrder(cmbStep, cmdOK);
    setTabOrder(cmdOK, cmdApply);
    setTabOrder(cmdApply, cmdDrawAll);
    setTabOrder(cmdDrawAll, cmdNext);
    setTabOrder(cmdNext, cmdBack);
}

void frmExamples::ConnectHandlers()
{
    connect(cmdNext, &QPushButton::clicked, this, &frmExamples::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmExamples::cmdBack_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmExamples::cmdApply_Click);
    connect(cmdDrawAll, &QPushButton::clicked, this, &frmExamples::cmdDrawAll_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmExamples::cmdOK_Click);
}

void frmExamples::frmExamples_Load()
{
    using ExamplesCatalogue::ReadStatus;
    // Zero means nothing shown yet, so the cmdNext_Click below lands on example 1.
    m_currentExample = 0;
    const ExamplesCatalogue::ReadResult result = ExamplesCatalogue::ReadCatalogue(ProgramFolder(), m_catalogue);
    // A status other than Read or Failed passes both tests: no message appears and the window
    // stays without an example.
    if (result.status == ReadStatus::Failed)
        MessageBox::Show(result.error, kMessageStyle);
    // After a failure the examples read before it are still worth showing.
    if (result.status == ReadStatus::Read || result.status == ReadStatus::Failed)
        cmdNext_Click();
}

void frmExamples::cmdNext_Click()
{
    ShowExample(+1);
}

void frmExamples::cmdBack_Click()
{
    ShowExample(-1);
}

void frmExamples::ShowExample(int direction)
{
    // Next stops at the last example and Back at the first, without wrapping round. With an empty
    // catalogue the count is 0, so Next returns here and no entry is looked up.
    if (direction > 0 && m_currentExample >= m_catalogue.ExampleCount)
        return;
    if (direction < 0 && m_currentExample <= 1)
        return;
    // Changes before the picture is tried, so a missing or unreadable picture still moves on and
    // the steps below belong to the new example.
    m_currentExample += direction;

    const QString& name = m_catalogue.ExampleFile.at(m_currentExample);
    // Built ahead of the checks because the error message shows it too; a name that is not allowed
    // stops the condition below before the file is looked for.
    const QString path = ExamplesCatalogue::PreviewPath(m_catalogue.ExamplesFolder, name);
    if (name.isEmpty()) {
        // An example without a picture line simply has no preview.
        EmptyPreview();
    } else if (!ExamplesCatalogue::PictureNameAllowed(name) || !QFileInfo(path).isFile()) {
        // A name leading out of the examples folder is never looked up.
        MessageBox::Show(QStringLiteral("Can't load file: ") + path, kMessageStyle);
        EmptyPreview();
    } else {
        const QImage picture = PictureFile::Load(path);
        // A file that exists but gives no image clears the preview, so the previous example's
        // picture does not stay beside the new steps.
        if (picture.isNull()) {
            EmptyPreview();
        } else {
            m_Picture1.SetPicture(picture);
            // Must follow SetPicture, since the position is worked out from the surface's size.
            CentrePreview();
        }
    }
    // The list always shows the example Apply takes its values from.
    FillSteps();
}

void frmExamples::EmptyPreview()
{
    m_Picture1.SetPicture(QImage());
}

void frmExamples::CentrePreview()
{
    const float frameWidth = PixelsToTwipsX(Frame1->width());
    const float frameHeight = PixelsToTwipsY(Frame1->height());
    // Half of the spare room goes on each side: a frame 3855 twips wide and a picture of 2655 give
    // left = 600. A picture larger than the frame gets a negative position and is cut equally on
    // both sides.
    const float top = (frameHeight - m_Picture1.Height()) / 2;
    const float left = (frameWidth - m_Picture1.Width()) / 2;
    m_Picture1.Move(left, top);
}

void frmExamples::FillSteps()
{
    cmbStep->clear();
    const int32_t steps = m_catalogue.StepCount.at(m_currentExample);
    // Step j lands in row j - 1; ApplyStep relies on this when it adds 1 to the row.
    for (int32_t j = 1; j <= steps; ++j)
        cmbStep->addItem(ExamplesCatalogue::StepText(m_catalogue, m_currentExample, j));
    // With no steps the index is -1, which ApplyStep refuses with its message.
    cmbStep->setCurrentIndex(cmbStep->count() > 0 ? 0 : -1);
}

void frmExamples::cmdApply_Click()
{
    ApplyStep(cmbStep->currentIndex());
}

void frmExamples::cmdDrawAll_Click()
{
    if (cmbStep->count() == 0) {
        MessageBox::Show(QStringLiteral("Can't Apply!"), kMessageStyle);
        return;
    }
    // The window may close while a step draws: then no further step is applied.
    const QPointer<frmExamples> self(this);
    // The callback gets a zero-based row, selects it so the list shows the step being drawn, and
    // applies it. It returns false when the window is gone or the step was refused, a refusal
    // ApplyStep has already reported.
    MainForm().DrawAll(cmbStep->count(), [self](int step) {
        if (!self)
            return false;
        self->cmbStep->setCurrentIndex(step);
        return self->ApplyStep(step);
    });
}

bool frmExamples::ApplyStep(int line)
{
    const auto cantApply = [] { MessageBox::Show(QStringLiteral("Can't Apply!"), kMessageStyle); };
    // Covers an empty list, where the current index is -1, as well as a blank line.
    if (line < 0 || line >= cmbStep->count() || TrimmedRight(cmbStep->itemText(line)).isEmpty()) {
        cantApply();
        return false;
    }
    const int32_t step = line + 1;
    const int32_t example = m_currentExample;
    const ExamplesCatalogue::Catalogue& c = m_catalogue;
    // Checked before the catalogue is indexed below: example 0 means none is on show, and the step
    // must lie within the catalogue's fixed limit.
    if (example < 1 || example > c.ExampleCount || step > ExamplesCatalogue::kMaxSteps) {
        cantApply();
        return false;
    }

    // Each write is a change like the user's; a refused one stops here, the earlier ones stay.
    frmMain& main = MainForm();
    if (!WriteBar(main.HScroll2, c.StepRadius1.at(example).at(step))
        || !WriteBar(main.HScroll3, c.StepRadius2.at(example).at(step))
        || !WriteBar(main.HScroll4, c.StepOffset.at(example).at(step))) {
        cantApply();
        return false;
    }
    int32_t colour = 0;
    // The colour is worked out before the pen is touched, so an unusable entry leaves pen colour
    // and width alone, though the three bars have already moved.
    if (!ExamplesCatalogue::PenColorOf(c.StepPenColor.at(example).at(step), colour)) {
        cantApply();
        return false;
    }
    // The colour is in place before BtnEnh3_Click runs, the same order frmRuns::cmdUse_Click uses.
    main.PicPenColor().SetBackColor(colour);
    main.BtnEnh3_Click();
    main.Text1->setText(ExamplesCatalogue::PenWidthText(c.StepPenWidth.at(example).at(step)));
    return true;
}

void frmExamples::cmdOK_Click()
{
    close();
}

// WA_DeleteOnClose deletes the window later, from the event loop, so the slot would go on naming a
// closing window until then. The comparison leaves the slot alone if it already holds another
// window.
void frmExamples::closeEvent(QCloseEvent* event)
{
    // Unloaded: the accessor builds a new window next time, which reads the catalogue again.
    if (ExamplesSlot() == this)
        ExamplesSlot() = nullptr;
    QWidget::closeEvent(event);
}

void frmExamples::ShowOwnedBy(QWidget* owner)
{
    // The flags are passed again because setParent without them would turn the window into an
    // embedded child. setParent also hides the widget, so a change of owner leads into the
    // centring and showing below.
    if (owner && parentWidget() != owner)
        setParent(owner, windowFlags());
    // A window already open keeps the place the user gave it and is only brought to the front.
    if (!isVisible()) {
        if (owner)
            CentreOver(owner);
        show();
    }
    raise();
    activateWindow();
}

void frmExamples::CentreOver(QWidget* owner)
{
    const QRect o = owner->frameGeometry();
    // Uses the intended outer size, since the window has no frame to measure before it is shown.
    // At 15 twips a pixel the width is 334, so an owner at x = 100 and 1000 wide puts it at 100 +
    // 333 = 433.
    const int width = TwipsToPixelsX(kWidthTwips);
    const int height = TwipsToPixelsY(kHeightTwips);
    move(o.x() + (o.width() - width) / 2, o.y() + (o.height() - height) / 2);
}

void frmExamples::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The outer size includes the frame the window manager adds.
    SetOuterSize(this, TwipsSize(kWidthTwips, kHeightTwips), true);
}
