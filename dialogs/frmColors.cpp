// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/frmColors.h"

#include "canvas/PictureBox.h"
#include "core/AppState.h"
#include "dialogs/PalettePicture.h"
#include "mainwindow/frmMain.h"
#include "platform/BackColor.h"
#include "platform/KeyPressFilter.h"
#include "platform/Twips.h"
#include "platform/WindowOrder.h"
#include "platform/WindowSize.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {
QPointer<frmColors>& ColorsSlot()
{
    static QPointer<frmColors> form;
    return form;
}
// Below the toolbar band: the owner's top plus the band's height plus this, twips.
constexpr int kBelowBandTwips = 600;
constexpr int kRightGapTwips = 50;
// A part box holds at most this many typed characters.
constexpr int kPartLength = 3;
constexpr int kColorCount = 0x1000000;

int ButtonValue(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

int ShiftValue(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
           | (modifiers & Qt::AltModifier ? 4 : 0);
}

// Digits and backspace pass; every other character is discarded.
void DigitsOnly(int& keyAscii)
{
    if ((keyAscii < '0' || keyAscii > '9') && keyAscii != 8)
        keyAscii = 0;
}
} // namespace

frmColors& ColorsForm()
{
    auto& slot = ColorsSlot();
    if (!slot)
        slot = new frmColors(&MainForm());
    return *slot;
}

bool ColorsFormExists()
{
    return !ColorsSlot().isNull();
}

frmColors::frmColors(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_Pallet(QStringLiteral("Pallet"), 1)
    , m_picColor(QStringLiteral("picColor"), 2)
{
    setObjectName(QStringLiteral("frmColors"));
    // The keyboard stays with the main window; under Wayland only the compositor could give it back.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Colors"));
    SetBackColor(this, kBandColor);
    setFixedSize(TwipsSize(kWidthTwips, kHeightTwips));
    BuildLayout();
    ConnectHandlers();
    PlaceBesideOwner(owner);
}

void frmColors::BuildLayout()
{
    // The palette box takes the size of its picture, border included.
    m_Pallet.SetGeometryPixels(TwipsRect(0, 0, 1575, 2085));
    m_Pallet.SetAutoSize(true);
    m_Pallet.SetAutoRedraw(true);
    m_Pallet.SetScaleMode(PictureSurface::kScalePixels);
    m_Pallet.SetPicture(PalettePicture());
    PalletBox = new PictureBox(m_Pallet, this);

    Frame1 = new QGroupBox(this);
    Frame1->setGeometry(TwipsRect(0, 2160, 1575, 1935));
    SetBackColor(Frame1, kBandColor);
    const std::array<const char*, 3> captions{"Red:", "Green:", "Blue:"};
    const std::array<const char*, 3> names{"txtRed", "txtGreen", "txtBlue"};
    const std::array<QLineEdit**, 3> boxes{&txtRed, &txtGreen, &txtBlue};
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int top = 120 + 600 * static_cast<int>(i);
        Label1[i] = new QLabel(QString::fromLatin1(captions[i]), Frame1);
        Label1[i]->move(TwipsToPixelsX(120), TwipsToPixelsY(top));
        Label1[i]->adjustSize();
        QLineEdit* box = new QLineEdit(QStringLiteral("0"), Frame1);
        box->setObjectName(QString::fromLatin1(names[i]));
        box->setGeometry(TwipsRect(120, top + 240, 1335, 285));
        Label1[i]->setBuddy(box);
        *boxes[i] = box;
    }

    Command1 = new QPushButton(QStringLiteral("&Custom"), this);
    Command1->setGeometry(TwipsRect(0, 4200, 1575, 375));
    cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setGeometry(TwipsRect(0, 4560, 1575, 375));

    m_picColor.SetGeometryPixels(TwipsRect(120, 5000, 1335, 615));
    m_picColor.SetBackColor(0x000000);
    picColorBox = new PictureBox(m_picColor, this);

    // The colour dialog reports a cancel as an error.
    CommonDialog1.CancelError = true;
}

void frmColors::ConnectHandlers()
{
    // textChanged follows the program's own changes too: that is what runs the chain.
    connect(txtRed, &QLineEdit::textChanged, this, &frmColors::txtRed_Change);
    connect(txtGreen, &QLineEdit::textChanged, this, &frmColors::txtGreen_Change);
    connect(txtBlue, &QLineEdit::textChanged, this, &frmColors::txtBlue_Change);
    new KeyPressFilter(txtRed, kPartLength, [this](int& keyAscii) { txtRed_KeyPress(keyAscii); });
    new KeyPressFilter(txtGreen, kPartLength, [this](int& keyAscii) { txtGreen_KeyPress(keyAscii); });
    new KeyPressFilter(txtBlue, kPartLength, [this](int& keyAscii) { txtBlue_KeyPress(keyAscii); });
    connect(Command1, &QPushButton::clicked, this, &frmColors::Command1_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmColors::cmdApply_Click);
    // The palette is walked with the arrow keys, each step picking the cell's colour.
    PalletBox->setFocusPolicy(Qt::StrongFocus);
    PalletBox->setAccessibleName(QStringLiteral("Palette"));
    PalletBox->installEventFilter(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &frmColors::GiveKeyboardBack);
    connect(PalletBox, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF pixels) {
                Pallet_MouseDown(ButtonValue(button), ShiftValue(modifiers), static_cast<float>(pixels.x()),
                                 static_cast<float>(pixels.y()));
            });
}

void frmColors::PlaceBesideOwner(QWidget* owner)
{
    // Placed once when it loads; it does not follow the owner afterwards.
    const QRect o = owner->frameGeometry();
    const float top = PixelsToTwipsY(o.y()) + frmMain::kCoolBar1Height + kBelowBandTwips;
    const float left = PixelsToTwipsX(o.x()) + PixelsToTwipsX(o.width()) - kWidthTwips - kRightGapTwips;
    move(TwipsToPixelsX(left), TwipsToPixelsY(top));
}

void frmColors::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The outer size includes the frame the window manager adds.
    SetOuterSize(this, TwipsSize(kWidthTwips, kHeightTwips), true);
}

void frmColors::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void frmColors::ShowOwnedBy(QWidget* owner)
{
    if (parentWidget() != owner)
        setParent(owner, windowFlags());
    m_shownOnce = true;
    show();
    raise();
}

void frmColors::ShowAgain()
{
    if (!m_shownOnce)
        return;
    // Hidden behind the program's back, the window still counts as shown: it is shown anew.
    if (isMinimized() || !windowHandle() || !windowHandle()->isExposed())
        hide();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    WindowOrder::Raise(this);
}

void frmColors::TakeKeyboard()
{
    m_shownOnce = true;
    ShowAgain();
    activateWindow();
    PalletBox->setFocus(Qt::ShortcutFocusReason);
}

void frmColors::GiveKeyboardBack()
{
    if (!MainFormExists())
        return;
    frmMain& main = MainForm();
    main.activateWindow();
    main.raise();
}

bool frmColors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != PalletBox || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    QPoint cell = m_cell;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
        cell.rx() -= 1;
        break;
    case Qt::Key_Right:
        cell.rx() += 1;
        break;
    case Qt::Key_Up:
        cell.ry() -= 1;
        break;
    case Qt::Key_Down:
        cell.ry() += 1;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    default:
        return false;
    }
    m_cell = QPoint(std::clamp(cell.x(), 0, kPaletteColumns - 1), std::clamp(cell.y(), 0, kPaletteRows - 1));
    // The middle of the cell's swatch, as a click there would pick it.
    const int middle = kPalettePitch / 2 + 1;
    Pallet_MouseDown(1, 0, static_cast<float>(m_cell.x() * kPalettePitch + middle),
                     static_cast<float>(m_cell.y() * kPalettePitch + middle));
    return true;
}

OleColor frmColors::PlainColor(double colour)
{
    if (!std::isfinite(colour))
        return 0;
    // fmod is exact, so this is the low 24 bits of the rounded value in two's complement.
    double low = std::fmod(std::nearbyint(colour), static_cast<double>(kColorCount));
    if (low < 0)
        low += kColorCount;
    return static_cast<OleColor>(low);
}

int frmColors::PartValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        // Saturates: a pasted run of digits never overflows.
        value = std::min(value * 10 + (c - u'0'), 256);
    }
    return std::min(value, 255);
}

void frmColors::GetColors(double colour)
{
    const OleColor c = PlainColor(colour);
    m_picColor.SetBackColor(c);
    // Each rewrite that changes a box runs its change handling again; the chain ends
    // when a load rewrites nothing.
    txtRed->setText(QString::number(c & 0xFF));
    txtGreen->setText(QString::number((c >> 8) & 0xFF));
    txtBlue->setText(QString::number((c >> 16) & 0xFF));
}

void frmColors::Proverka()
{
    for (QLineEdit* box : {txtRed, txtBlue, txtGreen}) {
        const QString text = box->text();
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        if (end == 0)
            box->setText(QStringLiteral("0"));
    }
}

void frmColors::PartChanged()
{
    Proverka();
    const int red = PartValue(txtRed->text());
    const int green = PartValue(txtGreen->text());
    const int blue = PartValue(txtBlue->text());
    GetColors(red + 256.0 * green + 65536.0 * blue);
}

void frmColors::txtRed_Change()
{
    PartChanged();
}

void frmColors::txtGreen_Change()
{
    PartChanged();
}

void frmColors::txtBlue_Change()
{
    PartChanged();
}

void frmColors::txtRed_KeyPress(int& keyAscii)
{
    DigitsOnly(keyAscii);
}

void frmColors::txtGreen_KeyPress(int& keyAscii)
{
    DigitsOnly(keyAscii);
}

void frmColors::txtBlue_KeyPress(int& keyAscii)
{
    DigitsOnly(keyAscii);
}

void frmColors::Command1_Click()
{
    // A cancel, or any failure of the dialog, changes nothing.
    if (!CommonDialog1.ShowColor(this))
        return;
    GetColors(CommonDialog1.Color);
}

void frmColors::cmdApply_Click()
{
    PictureSurface* target = App().ColorTarget;
    // Without a target (before start-up, after the main window unloaded) there is nothing to write.
    if (target == nullptr || !MainFormExists())
        return;
    const OleColor colour = m_picColor.BackColor();
    target->SetBackColor(colour);
    frmMain& main = MainForm();
    if (target != &main.PicBGrColor())
        return;
    // The undo snapshot keeps the drawing and its old background.
    main.TakeSnapshot(main.Picture1());
    main.Pic().SetBackColor(colour);
    main.Pic1().SetBackColor(colour);
    main.ShadowOf(main.Pic1()).SetBackColor(colour);
    App().IsModified = kTrue;
}

void frmColors::Pallet_MouseDown(int, int, float x, float y)
{
    const OleColor colour = m_Pallet.Point(x, y);
    // The box's border lies outside the picture and gives no colour.
    if (colour < 0)
        return;
    GetColors(colour);
}
