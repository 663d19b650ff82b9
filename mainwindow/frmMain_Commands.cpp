// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// Commands of the main window: Start and Clear, menus, toolbar, undo and picture files.
#include "mainwindow/frmMain.h"

#include "document/DocumentFile.h"
#include "canvas/FramePacer.h"
#include "canvas/PictureBox.h"
#include "canvas/PictureFile.h"
#include "canvas/ReportCommand.h"
#include "canvas/mdlPrint.h"
#include "core/AppState.h"
#include "core/DrawingChanges.h"
#include "core/ParameterRecord.h"
#include "dialogs/MeasurementUnits.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmColors.h"
#include "dialogs/frmCustomPos.h"
#include "dialogs/frmExamples.h"
#include "dialogs/frmResize.h"
#include "dialogs/frmRuns.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"
#include "platform/OleColor.h"
#include "platform/Twips.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

QIcon ToolbarPicture(int index)
{
    static const char* const kNames[] = {"01-new",  "02-load",     "03-save",     "04-copy", "05-print", "06-undo",
                                         "07-redo", "08-position", "09-examples", "10-zoom", "11-about"};
    return QIcon(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(kNames[index - 1])));
}

QAction* MenuItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = QKeySequence())
{
    QAction* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

void frmMain::BuildMenus()
{
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFileNew = MenuItem(mnuFile, QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuLoad = MenuItem(mnuFile, QStringLiteral("&Load"), QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuFile->addSeparator();
    mnuFileSave = MenuItem(mnuFile, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = MenuItem(mnuFile, QStringLiteral("Save &as..."));
    mnuFileExport = MenuItem(mnuFile, QStringLiteral("Expor&t..."));
    mnuFile->addSeparator();
    mnuFilePrint = MenuItem(mnuFile, QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFilePrintSetup = MenuItem(mnuFile, QStringLiteral("Print set&up..."));
    mnuFile->addSeparator();
    mnuFiuleExit = MenuItem(mnuFile, QStringLiteral("&Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEditUndo = MenuItem(mnuEdit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_U));
    mnuEditRedo = MenuItem(mnuEdit, QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_R));
    // The keys other editors use work too; the menu shows the first of each list.
    mnuEditUndo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_U), QKeySequence(Qt::CTRL | Qt::Key_Z)});
    mnuEditRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                               QKeySequence(Qt::CTRL | Qt::Key_Y)});
    mnuEditUndo->setEnabled(false);
    mnuEditRedo->setEnabled(false);

    QMenu* mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuToolsExamples = MenuItem(mnuTools, QStringLiteral("Ex&amples..."));
    mnuToolsRuns = MenuItem(mnuTools, QStringLiteral("R&uns..."));
    mnuToolsColors = MenuItem(mnuTools, QStringLiteral("Colo&rs"));
    mnuTools->addSeparator();
    QMenu* mnuToolsPosition = mnuTools->addMenu(QStringLiteral("P&osition"));
    mnuToolsPositionNew = MenuItem(mnuToolsPosition, QStringLiteral("New posit&ion"));
    mnuToolsPositionCustom = MenuItem(mnuToolsPosition, QStringLiteral("C&ustom..."));
    mnutoolsPositionCenter = MenuItem(mnuToolsPosition, QStringLiteral("&Center picture"));
    mnuToolsResize = MenuItem(mnuTools, QStringLiteral("Resi&ze..."));
    mnuTools->addSeparator();
    mnuToolsReport = MenuItem(mnuTools, QStringLiteral("Save re&port"));
    mnuTools->addSeparator();
    // "o" belongs to Position.
    mnuToolsShowOutline = MenuItem(mnuTools, QStringLiteral("Show out&line"));
    mnuToolsShowOutline->setCheckable(true);
    mnuToolsShowCircles = MenuItem(mnuTools, QStringLiteral("Show &circles"));
    mnuToolsShowCircles->setCheckable(true);

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelpAbout = MenuItem(mnuHelp, QStringLiteral("&About"), QKeySequence(Qt::CTRL | Qt::Key_H));

    // Never on the menu bar: the canvas's popup.
    mnurefresh = new QMenu(QStringLiteral("refresh"), this);
    mnuRefreshRefresh = mnurefresh->addAction(QStringLiteral("Refresh"));
    mnurefresh->addSeparator();
    mnuRefresPos = mnurefresh->addAction(QStringLiteral("Position: center picture"));
}

void frmMain::BuildToolbar()
{
    Toolbar1 = new QToolBar(QStringLiteral("Toolbar1"), CoolBar1);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setMovable(false);
    Toolbar1->setContentsMargins(0, 0, 0, 0);
    Toolbar1->setStyleSheet(QStringLiteral("QToolBar { border: none; spacing: 1px; padding: 0px; }"
                                           "QToolButton { padding: 0px 2px; }"));

    struct ButtonDesign {
        int index;
        const char* caption;
        const char* key;
        int picture;
    };
    static const ButtonDesign kButtons[] = {
        {1, "New", "new", 1},          {2, "Load", "load", 2},          {4, "Save", "save", 3},
        {5, "Print", "print", 5},      {7, "Undo", "undo", 6},          {8, "Redo", "redo", 7},
        {10, "Position", "setpos", 8}, {11, "Examples", "examples", 9}, {13, "About", "about", 11},
    };
    int next = 1;
    for (const ButtonDesign& b : kButtons) {
        for (; next < b.index; ++next)
            Toolbar1->addSeparator();
        QAction* button = Toolbar1->addAction(ToolbarPicture(b.picture), QString::fromLatin1(b.caption));
        const QString key = QString::fromLatin1(b.key);
        button->setData(key);
        connect(button, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        Toolbar1Buttons[static_cast<size_t>(b.index)] = button;
        next = b.index + 1;
    }

    // Drop-down buttons: the main part clicks the button, the arrow opens the items.
    auto addItems = [this](int index, std::initializer_list<std::pair<const char*, const char*>> items) {
        QAction* button = Toolbar1Buttons[static_cast<size_t>(index)];
        auto* menu = new QMenu(this);
        for (const auto& [caption, keyText] : items) {
            QAction* item = menu->addAction(QString::fromLatin1(caption));
            const QString key = QString::fromLatin1(keyText);
            item->setData(key);
            connect(item, &QAction::triggered, this, [this, key] { Toolbar1_ButtonMenuClick(key); });
        }
        button->setMenu(menu);
        if (auto* tool = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(button)))
            tool->setPopupMode(QToolButton::MenuButtonPopup);
    };
    addItems(5, {{"Print", "print"}, {"Print setup", "print setup"}});
    addItems(10, {{"New posi&tion", "new pos"}, {"C&ustom...", "custom pos"}, {"&Center picture", "center pos"}});

    Toolbar1Buttons[7]->setEnabled(false);
    Toolbar1Buttons[8]->setEnabled(false);
}

namespace {
using Handler = void (frmMain::*)();

// Runs the handler of an exact key; any other key does nothing.
void Dispatch(frmMain& form, const std::initializer_list<std::pair<const char*, Handler>>& table, const QString& key)
{
    for (const auto& [name, handler] : table) {
        if (key == QLatin1String(name)) {
            (form.*handler)();
            return;
        }
    }
}
} // namespace

void frmMain::Toolbar1_ButtonClick(const QString& key)
{
    Dispatch(*this,
             {
                 {"setpos", &frmMain::mnuToolsPositionNew_Click},
                 {"save", &frmMain::mnuFileSave_Click},
                 {"examples", &frmMain::mnuToolsExamples_Click},
                 {"about", &frmMain::mnuHelpAbout_Click},
                 {"load", &frmMain::mnuLoad_Click},
                 {"print", &frmMain::mnuFilePrint_Click},
                 {"undo", &frmMain::mnuEditUndo_Click},
                 {"redo", &frmMain::mnuEditRedo_Click},
                 {"new", &frmMain::mnuFileNew_Click},
             },
             key);
}

void frmMain::Toolbar1_ButtonMenuClick(const QString& key)
{
    Dispatch(*this,
             {
                 {"print", &frmMain::mnuFilePrint_Click},
                 {"print setup", &frmMain::mnuFilePrintSetup_Click},
                 {"new pos", &frmMain::mnuToolsPositionNew_Click},
                 {"custom pos", &frmMain::mnuToolsPositionCustom_Click},
                 {"center pos", &frmMain::mnutoolsPositionCenter_Click},
             },
             key);
}

// ---- Start and Clear

void frmMain::cmdStart_Click()
{
    ApplicationState& app = App();
    m_Pic.SetScaleMode(PictureSurface::kScalePixels);
    m_Pic1.SetScaleMode(PictureSurface::kScalePixels);
    app.IsModified = kTrue;
    if (cmdStart->text() == QStringLiteral("Stop")) {
        app.StopRequested = kTrue;
        m_stopAll = true;
        return;
    }
    TakeRunSnapshot();
    app.StopRequested = kFalse;
    cmdStart->setText(QStringLiteral("Stop"));
    const int16_t width = m_Pic.DrawWidth();
    m_Pic.SetAutoRedraw(false);
    HideOutlineForRun();
    if (width == 1)
        mdlGyrano::DrawCurvePixels(*this);
    else
        mdlGyrano::DrawCurvePen(*this);

    // The record is built after the run, from the controls as they stand now. The
    // history keeps every run: a count that wrapped to nothing would lose them.
    app.HistoryCount = app.HistoryCount + 1;
    RedimHistory(app.HistoryCount);
    ParameterRecordFields fields;
    fields.firstRadius = static_cast<int16_t>(HScroll2->value());
    fields.secondRadius = static_cast<int16_t>(HScroll3->value());
    fields.innerOffset = static_cast<int16_t>(HScroll4->value());
    fields.penColor = m_PicPenColor.BackColor();
    fields.backgroundColor = m_PicBGrColor.BackColor();
    fields.penWidthText = Text1->text();
    const int16_t mode = m_Pic.ScaleMode();
    fields.positionX = ScaleX(static_cast<float>(app.CenterX), mode, MeasurementUnits::kTwips);
    fields.positionY = ScaleY(static_cast<float>(app.CenterY), mode, MeasurementUnits::kTwips);
    fields.sizeX = ScaleX(m_Pic.ScaleWidth(), mode, MeasurementUnits::kTwips);
    fields.sizeY = ScaleY(m_Pic.ScaleHeight(), mode, MeasurementUnits::kTwips);
    fields.graphicLevel = ShownGraphicLevel(HScroll1->value());
    app.History[app.HistoryCount] = BuildParameterRecord(fields);
    m_shadow.RecordLatestRun(app.History[app.HistoryCount]);

    frmMain_Paint();
    // The finished drawing is on screen when the run returns, not a frame later.
    FramePacer::Instance().ShowNow();
    m_Pic.SetScaleMode(PictureSurface::kScaleTwips);
    m_Pic1.SetScaleMode(PictureSurface::kScaleTwips);
    EnUndo(true);
    ShowOutlineAfterRun();
    // The turns were held back while the run drew them: together they are one change.
    Changes().Announce();
}

void frmMain::cmdClear_Click()
{
    ApplicationState& app = App();
    TakeSnapshot(m_Picture1);
    // Two boxes cleared to the same plain fill share one buffer, so that a run writes each
    // pixel once, until either is drawn on alone.
    const bool alike = m_Pic.Picture().isNull() && m_Pic1.Picture().isNull()
                       && m_Pic.BackColor() == m_Pic1.BackColor()
                       && m_Pic.PersistentImage().size() == m_Pic1.PersistentImage().size();
    m_Pic1.Cls();
    if (alike)
        m_Pic.ClsAs(m_Pic1);
    else
        m_Pic.Cls();
    m_shadow.Cls();
    app.IsModified = kFalse;
    app.HistoryCount = 0;
    RedimHistory(0, false);
}

// ---- Undo and redo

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
// canvas goes on in the copy: neither is copied during the click or the run.
void frmMain::TakeRunSnapshot()
{
    // A rebuild still under way lands first: the copy made ahead is of the canvas before it.
    FinishRebuild();
    // The steps of one Draw all keep the snapshot before the first: nothing to swap.
    if (m_keepSnapshot) {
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

// ---- Picture files

bool frmMain::SavePrompt()
{
    ApplicationState& app = App();
    if (app.IsModified == kFalse)
        return true;
    const int answer = MessageBox::Show(
        QStringLiteral("Save changes to the file\"") + app.FileName + QStringLiteral("\" before closing?"),
        MessageBox::kYesNoCancel | MessageBox::kExclamation | MessageBox::kSystemModal, MessageBox::ApplicationTitle());
    if (answer == MessageBox::kCancel)
        return false;
    // Yes asked to keep the work: a save that does not complete stops the command.
    if (answer == MessageBox::kYes)
        return SaveDrawing();
    return true;
}

void frmMain::mnuFileNew_Click()
{
    ApplicationState& app = App();
    if (!SavePrompt())
        return;
    m_Pic.SetPicture(QImage());
    m_Pic1.SetPicture(QImage());
    m_shadow.SetPicture(QImage());
    m_Pic.SetWidth(2600);
    m_Pic.SetHeight(2600);
    m_Pic1.SetWidth(2600);
    m_Pic1.SetHeight(2600);
    EnUndo(false);
    EnRedo(false);
    app.IsModified = kFalse;
    app.HistoryCount = 0;
    RedimHistory(0, false);
    app.FileName = QStringLiteral("New.bmp");
    app.HasFileName = kFalse;
    SetCaption();
    mnuToolsResize_Click();
}

void frmMain::mnuLoad_Click()
{
    if (!SavePrompt())
        return;
    CommonDialog& dialog = CommonDialog1();
    dialog.CancelError = true;
    dialog.DialogTitle = QStringLiteral("Load picture...");
    dialog.DefaultExt = QStringLiteral("*.jpg;*.gif;*.bmp;*.ico;*.cur;*.rle;*.emf;*.wmf");
    dialog.Filter = QStringLiteral(
        "All pictures file|*.jpg;*.gif;*.bmp;*.ico;*.cur;*.rle;*.emf;*.wmf;*.png|JPG-files (*.jpg)|*.jpg*|"
        "GIF-files (*.gif)|*.gif*|Bitmap files (*.bmp)|*.bmp*|Icon files (*.ico)|*.ico*|"
        "Cursor files (*.cur)|*.cur*|RLE-files (*.rle)|*.rle*|Metafiles (*.wmf)|*.wmf*|Emf-files (*.emf)|*.emf*|"
        "PNG files (*.png)|*.png*|Tesmar Gyrano drawing (*.gyrano)|*.gyrano|");
    dialog.FilterIndex = 1;
    if (!dialog.ShowOpen(this))
        return;
    // A picture that cannot be read changes nothing, silently; a drawing of this
    // program's own says why, so that the user can tell a damaged file from a slip.
    QString error;
    if (!LoadPictureFile(dialog.FileName, &error) && DrawingDocuments::IsDocumentName(dialog.FileName))
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}

bool frmMain::LoadPictureFile(const QString& path, QString* error)
{
    ApplicationState& app = App();
    if (DrawingDocuments::IsDocumentName(path)) {
        // Refused like an unreadable picture: nothing changes.
        const std::optional<DrawingDocument> document = DocumentFile::Load(path, error);
        if (!document)
            return false;
        if (!OpenDocument(*document)) {
            if (error)
                *error = QStringLiteral("%1 is too large to be rebuilt.").arg(QFileInfo(path).fileName());
            return false;
        }
        app.FileName = path;
    } else {
        const QImage picture = PictureFile::Load(path, error);
        if (picture.isNull())
            return false;
        app.FileName = path;
        m_Pic.SetPicture(picture);
        m_Pic1.SetPicture(m_Pic.Picture());
        m_shadow.SetPicture(m_Pic1.Picture());
        m_Pic.SetTop(0);
        m_Pic.SetLeft(0);
        m_Pic1.SetTop(0);
        m_Pic1.SetLeft(0);
    }
    EnUndo(false);
    EnRedo(false);
    app.IsModified = kFalse;
    app.HistoryCount = 0;
    RedimHistory(0, false);
    SetCaption();
    return true;
}

void frmMain::OpenAtStart(const QString& path)
{
    // The user asked for this file by name: a silent empty canvas would hide why.
    QString error;
    if (!LoadPictureFile(QFileInfo(path).absoluteFilePath(), &error))
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}

void frmMain::mnuFileSave_Click()
{
    SaveDrawing();
}

bool frmMain::SaveDrawing()
{
    ApplicationState& app = App();
    // Only a document's own load or save gives a name this extension.
    if (DrawingDocuments::IsDocumentName(app.FileName)) {
        if (!SaveDocument(app.FileName))
            return false;
        app.IsModified = kFalse;
        return true;
    }
    // A name taken over from a loaded JPEG or GIF must not receive bitmap bytes.
    if (app.HasFileName != kFalse && app.FileName.endsWith(QLatin1String(".bmp"))) {
        if (!SaveCanvas(app.FileName))
            return false;
        app.IsModified = kFalse;
        return true;
    }
    return SaveDrawingAs();
}

void frmMain::mnuFileSaveAs_Click()
{
    SaveDrawingAs();
}

bool frmMain::SaveDrawingAs()
{
    ApplicationState& app = App();
    CommonDialog& dialog = CommonDialog1();
    // A loaded JPEG's own name would only be refused: propose it as a bitmap.
    const bool document = DrawingDocuments::IsDocumentName(app.FileName);
    dialog.FileName
        = CommonDialog::NameWithExtension(app.FileName, document ? DrawingDocuments::Suffix() : QStringLiteral(".bmp"));
    dialog.CancelError = true;
    dialog.DialogTitle = QString();
    dialog.DefaultExt = QStringLiteral("bmp");
    dialog.Filter = QStringLiteral("Bitmap files (*.bmp) | *.bmp|Tesmar Gyrano drawing (*.gyrano)|*.gyrano");
    dialog.FilterIndex = document ? 2 : 1;
    if (!dialog.ShowSave(this))
        return false;
    QString name = dialog.FileName;
    if (name.isEmpty())
        return false;
    // What the dialog's default extension does for a typed name, whichever dialog answered.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".bmp");
    if (DrawingDocuments::IsDocumentName(name)) {
        if (!SaveDocument(name))
            return false;
    } else {
        if (name.right(4) != QLatin1String(".bmp")) {
            MessageBox::Show(QStringLiteral("Please choose a valid bitmap file..."),
                             MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal,
                             QStringLiteral("Gyrano"));
            return false;
        }
        if (!SaveCanvas(name))
            return false;
    }
    app.IsModified = kFalse;
    app.FileName = name;
    SetCaption();
    app.HasFileName = kTrue;
    return true;
}

bool frmMain::SaveCanvas(const QString& fileName)
{
    // A save that failed silently would leave the user believing the picture safe.
    QString error;
    FinishRebuild();
    if (PictureFile::SaveBmp(m_Pic1.PersistentImage(), fileName, &error))
        return true;
    MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
    return false;
}

bool frmMain::SaveDocument(const QString& fileName)
{
    QString error;
    if (DocumentFile::Save(CurrentDocument(), fileName, &error))
        return true;
    MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
    return false;
}

void frmMain::mnuFiuleExit_Click()
{
    close();
}

// ---- Printing, the report and the other windows

void frmMain::mnuFilePrint_Click()
{
    float x = 0;
    float y = 0;
    // A print that did nothing must not pass for one that printed.
    QString error;
    FinishRebuild();
    mdlPrint::PrintPictureToFit(m_Pic1, x, y, &error);
    if (!error.isEmpty())
        MessageBox::Show(error, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
}

void frmMain::mnuFilePrintSetup_Click()
{
    mdlPrint::PrintSetup(this);
}

void frmMain::mnuToolsExamples_Click()
{
    ExamplesForm().ShowOwnedBy(this);
}

void frmMain::mnuToolsRuns_Click()
{
    RunsForm().ShowOwnedBy(this);
}

void frmMain::mnuToolsColors_Click()
{
    ColorsForm().TakeKeyboard();
}

void frmMain::mnuToolsPositionCustom_Click()
{
    ShowCustomPosDialog(this);
}

void frmMain::mnuToolsResize_Click()
{
    ShowResizeDialog(this);
    frmMain_Paint();
}

void frmMain::mnuToolsReport_Click()
{
    SaveReport(CommonDialog1(), this, App().FileName, App().History, App().HistoryCount);
}

void frmMain::mnuHelpAbout_Click()
{
    ShowAboutBox(this);
}
