// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/frmAbout.h"

#include "platform/OleColor.h"
#include "platform/BackColor.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/SystemInfo.h"
#include "platform/Twips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>

namespace {
// The low byte holds red and the third byte blue, so 0x00FF8080 is red 0x80, green 0x80, blue
// 0xFF: a light blue, not a pink.
constexpr OleColor kTitleColour = 0x00FF8080;
constexpr OleColor kShadowColour = 0x00808080;
constexpr OleColor kWhite = 0x00FFFFFF;

const QString kTitle = QStringLiteral("Tesmar Gyrano");
const QString kCredit = QStringLiteral("Tesmar Gyrano by The Tesmar Gyrano authors");
const QString kMissingText = QStringLiteral("Can't open file: About.txt");
const QString kNoSystemInfo = QStringLiteral("System Information Is Unavailable At This Time");

QColor Colour(OleColor colour)
{
    return QColor::fromRgb(OleToRgb(colour));
}

void SetColour(QWidget* w, QPalette::ColorRole role, OleColor colour)
{
    // Works on a copy and changes a single role, so the widget's other palette colours stay as
    // they were.
    QPalette p = w->palette();
    p.setColor(role, Colour(colour));
    w->setPalette(p);
}

QFont TitleFont()
{
    QFont font;
    // A Roman serif; the first is metric-compatible with the face the title was designed in.
    font.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    // The hint picks another serif face when neither named family is installed.
    font.setStyleHint(QFont::Serif);
    font.setPointSize(36);
    font.setBold(true);
    return font;
}

// A label sized to its text, centred on the middle of its designed box.
QLabel* TitleLabel(QWidget* parent, double left, double top, double width, OleColor colour)
{
    auto* label = new QLabel(kTitle, parent);
    label->setFont(TitleFont());
    label->setAlignment(Qt::AlignCenter);
    SetColour(label, QPalette::WindowText, colour);
    // The size follows the text, so this must come after the font is set and before the width is
    // used below.
    label->adjustSize();
    // Only the middle of the designed box counts, because the font in use may be wider or
    // narrower. The shadow's box, left 420 and width 4875, has its middle at 2857.5 twips; the
    // title's, left 390, at 2827.5, so the shadow shows 30 twips further right.
    const int centre = TwipsToPixelsX(left + width / 2);
    label->move(centre - label->width() / 2, TwipsToPixelsY(top));
    return label;
}

// What the window manager adds around a window's client area.
QMargins FrameMargins(const QWidget* w)
{
    // With no frame yet, both rectangles are equal and all four margins are 0, which
    // CentreOnScreen takes as "not framed".
    const QRect client = w->geometry();
    const QRect outer = w->frameGeometry();
    return QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                    outer.bottom() - client.bottom());
}

// Text in the file's own encoding when it is UTF-8, otherwise the single-byte code page.
QString DecodeText(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens as the result becomes a QString, so hasError has an answer only after this
    // line. One bad sequence sends the whole text to Latin-1, where each byte is one character: a
    // lone 0xE9 before a space becomes é.
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}
} // namespace

void ShowAboutBox(QWidget* owner)
{
    // The constructor already loads the text, so a message about a read error appears before the
    // box itself.
    frmAbout box(owner);
    ModalDialog::Exec(box);
}

frmAbout::frmAbout(QWidget* owner, const QString& programFolder)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Gyrano"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tesmar-gyrano-32.png")));
    setModal(true);
    SetBackColor(this, kBandColor);
    setFixedSize(TwipsToPixelsX(kWidthTwips), TwipsToPixelsY(kHeightTwips));
    // Creates the controls; the connections and frmAbout_Load below use their pointers, which are
    // null until then.
    BuildLayout();
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    CentreOnScreen();
    frmAbout_Load();
}

void frmAbout::BuildLayout()
{
    // The shadow first, so the title lies above it.
    Label1[0] = TitleLabel(this, 420, -60, 4875, kShadowColour);
    Label1[1] = TitleLabel(this, 390, -120, 4875, kTitleColour);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(240, 840, 5218, 2295));
    Text1->setReadOnly(true);
    // Has to follow setReadOnly, which sets interaction flags of its own.
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetBoxColor(Text1, kWhite);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(4080, 3360, 1575, 375));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("System Info"), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(TwipsRect(4080, 3720, 1575, 375));
    // Otherwise this button would become the default while focused, and Enter would start it
    // instead of OK.
    cmdSysInfo->setAutoDefault(false);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(33, 4080, 5698, 495));
    SetBackColor(Frame1, kBandColor);
    Label2 = new QLabel(kCredit, Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->adjustSize();
    Label2->move(TwipsToPixelsX(120), TwipsToPixelsY(195));

    cmdOK->setFocus();
}

void frmAbout::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // An etched separator: a grey line with a two-wide white line just below it.
    QPainter painter(this);
    const int left = TwipsToPixelsX(90);
    const int right = TwipsToPixelsX(5654);
    const int grey = TwipsToPixelsY(3285);
    // Both corners are inclusive: if grey is row 219, white fills rows 220 and 221, and grey fills
    // row 219 alone.
    painter.fillRect(QRect(QPoint(TwipsToPixelsX(105), grey + 1), QPoint(right, grey + 2)), Colour(kWhite));
    painter.fillRect(QRect(QPoint(left, grey), QPoint(right, grey)), Colour(kShadowColour));
}

void frmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The constructor's call ran before the window was shown, when its real frame could not be
    // known.
    CentreOnScreen();
}

void frmAbout::CentreOnScreen()
{
    const QScreen* s = screen();
    if (!s)
        return;
    // Until the window manager has framed the box, its frame is taken to be the owner's.
    QMargins frame = FrameMargins(this);
    if (frame.isNull() && parentWidget())
        frame = FrameMargins(parentWidget()->window());
    // Centres the framed window, not the client area. Margins of 1 left, 30 top, 1 right and 1
    // bottom make a 383 x 307 client 385 x 338. Without a frame or a parent the client area itself
    // is centred.
    QRect outer = geometry().marginsAdded(frame);
    outer.moveCenter(s->availableGeometry().center());
    // Moving a window places its frame's top-left corner.
    move(outer.topLeft());
}

QString frmAbout::AboutFilePath(const QString& folder)
{
    const QString name = QStringLiteral("About.txt");
    // Both separators are tested because the native one is a backslash on Windows, where Qt paths
    // also use "/". An empty folder would give "/About.txt"; the constructor replaces it
    // beforehand.
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

void frmAbout::frmAbout_Load()
{
    const QString path = AboutFilePath(m_programFolder);
    const QFileInfo info(path);
    // A folder named About.txt counts as missing too. The notice goes into the text box, with no
    // message.
    if (!info.exists() || !info.isFile()) {
        Text1->setPlainText(kMissingText);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::Show(file.errorString(), MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
        return;
    }
    const QByteArray bytes = file.readAll();
    // The error state and its text are taken before close, which can clear them.
    const bool failed = file.error() != QFileDevice::NoError;
    const QString error = file.errorString();
    file.close();
    // Whatever was read before an error is still shown.
    Text1->setPlainText(DecodeText(bytes));
    if (failed)
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    const QString program = SystemInfo::FindTool();
    // An empty path is never started; finding no tool and failing to start one both end in the
    // same message.
    if (!program.isEmpty() && SystemInfo::StartProgram(program))
        return;
    MessageBox::Show(kNoSystemInfo, MessageBox::kOkOnly);
}
