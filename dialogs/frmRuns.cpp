// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/frmRuns.h"

#include "platform/OleColor.h"
#include "core/AppState.h"
#include "core/DrawingChanges.h"
#include "mainwindow/frmMain.h"
#include "platform/CommonDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Lists the runs on the canvas, newest first, copies one run's settings to the main window's
// controls and edits the chosen ones. Row n of the list always stands for m_runs[n], while a run's
// own index is what names it to the main window. Refresh rebuilds both, but only when the revision
// of the main window's record has changed. Every edit button goes through Edit, which refreshes,
// sends the chosen indices to the main window and leaves the indices it gets back in m_choose for
// the next Fill to select.
enum Column { kR, kSmallR, kD, kLevel, kWidth, kColour, kPoints, kShown, kColumns };

QPointer<frmRuns>& RunsSlot()
{
    // Becomes null by itself when the window is destroyed, so RunsForm can tell that it must build
    // a new one.
    static QPointer<frmRuns> form;
    return form;
}

QIcon Swatch(OleColor colour)
{
    QPixmap face(16, 16);
    face.fill(QColor::fromRgb(OleToRgb(colour)));
    QPainter p(&face);
    p.setPen(Qt::gray);
    // An outline drawn with a one-pixel pen covers one pixel more than the size given, so 15 by 15
    // frames the whole 16-pixel face.
    p.drawRect(0, 0, 15, 15);
    return QIcon(face);
}

} // namespace

QString frmRuns::ColourText(OleColor colour)
{
    // Gives "#RRGGBB" in capitals; pure red reads "#FF0000".
    return QColor::fromRgb(OleToRgb(colour)).name(QColor::HexRgb).toUpper();
}

frmRuns& RunsForm()
{
    auto& slot = RunsSlot();
    if (!slot)
        slot = new frmRuns(&MainForm());
    return *slot;
}

bool RunsFormExists()
{
    return !RunsSlot().isNull();
}

frmRuns::frmRuns(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRuns"));
    setWindowTitle(QStringLiteral("Runs"));
    setAttribute(Qt::WA_DeleteOnClose);
    BuildLayout();
    connect(cmdUse, &QPushButton::clicked, this, &frmRuns::cmdUse_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmRuns::cmdClose_Click);
    // Enter or a double click on a run uses it.
    connect(lstRuns, &QTreeWidget::itemActivated, this, &frmRuns::cmdUse_Click);
    // Current item and selection are separate in an extended-selection list: Use follows the
    // current item and the edits follow the selection, so both signals have to update the buttons.
    connect(lstRuns, &QTreeWidget::currentItemChanged, this, &frmRuns::UpdateButtons);
    // The width box offers the chosen run's own width to start from.
    connect(lstRuns, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when no run is current; the row is then -1, the test below fails and
        // the box keeps its number.
        const int row = item ? lstRuns->indexOfTopLevelItem(item) : -1;
        if (row >= 0 && row < static_cast<int>(m_runs.size()))
            spnWidth->setValue(m_runs[static_cast<std::size_t>(row)].penWidth);
    });
    connect(lstRuns, &QTreeWidget::itemSelectionChanged, this, &frmRuns::UpdateButtons);
    connect(cmdRemove, &QPushButton::clicked, this, &frmRuns::cmdRemove_Click);
    connect(cmdPenColour, &QPushButton::clicked, this, &frmRuns::cmdPenColour_Click);
    connect(cmdWidth, &QPushButton::clicked, this, &frmRuns::cmdWidth_Click);
    connect(cmdUp, &QPushButton::clicked, this, &frmRuns::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmRuns::cmdDown_Click);
    connect(cmdHide, &QPushButton::clicked, this, &frmRuns::cmdHide_Click);
    connect(cmdShow, &QPushButton::clicked, this, &frmRuns::cmdShow_Click);
    // Lets eventFilter see the list's keys before the tree gives them its own meaning.
    lstRuns->installEventFilter(this);
    if (MainFormExists())
        connect(&MainForm(), &frmMain::EditingChanged, this, &frmRuns::UpdateButtons);
    // Queued: a command that changes the canvas has finished with it by then.
    connect(&Changes(), &DrawingChanges::Changed, this, &frmRuns::Refresh, Qt::QueuedConnection);
    // Fills the list at once; m_filled is still false, so the revision test cannot skip this first
    // time.
    Refresh();
}

void frmRuns::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    lblRuns = new QLabel(QStringLiteral("&Runs on the canvas, newest first:"), this);
    layout->addWidget(lblRuns);

    lstRuns = new QTreeWidget(this);
    lstRuns->setObjectName(QStringLiteral("lstRuns"));
    lstRuns->setAccessibleName(QStringLiteral("Runs on the canvas"));
    lstRuns->setRootIsDecorated(false);
    lstRuns->setUniformRowHeights(true);
    lstRuns->setAllColumnsShowFocus(true);
    lstRuns->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstRuns->setHeaderLabels({QStringLiteral("R"), QStringLiteral("r"), QStringLiteral("d"),
                              QStringLiteral("Graphic level"), QStringLiteral("Pen width"), QStringLiteral("Colour"),
                              QStringLiteral("Points"), QStringLiteral("Shown")});
    lstRuns->header()->setStretchLastSection(false);
    lstRuns->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lblRuns->setBuddy(lstRuns);
    auto* middle = new QHBoxLayout;
    middle->addWidget(lstRuns, 1);
    layout->addLayout(middle, 1);

    // The edits, each on the chosen runs.
    auto* edits = new QVBoxLayout;
    // Makes one edit button and appends it to the column, so the order of the calls below is the
    // order on screen. The pen width row is added between two calls for the same reason.
    const auto button = [this, edits](const char* text, const char* name, const char* accessible,
                                      const char* description) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAccessibleName(QString::fromUtf8(accessible));
        b->setAccessibleDescription(QString::fromUtf8(description));
        edits->addWidget(b);
        return b;
    };
    cmdRemove = button("Re&move", "cmdRemove", "Remove", "Takes the chosen runs out of the drawing (Delete)");
    cmdPenColour = button("Pen c&olour...", "cmdPenColour", "Pen colour", "Draws the chosen runs in another colour");
    auto* width = new QHBoxLayout;
    lblWidth = new QLabel(QStringLiteral("Pen &width:"), this);
    spnWidth = new QSpinBox(this);
    spnWidth->setObjectName(QStringLiteral("spnWidth"));
    spnWidth->setAccessibleName(QStringLiteral("Pen width"));
    // Bounds what can be typed or stepped to, so cmdWidth_Click can pass the value on without a
    // check of its own.
    spnWidth->setRange(DrawingEdit::kMinPenWidth, DrawingEdit::kMaxPenWidth);
    // The box's own editor is what takes the focus.
    if (auto* text = spnWidth->findChild<QLineEdit*>())
        text->setAccessibleName(QStringLiteral("Pen width"));
    lblWidth->setBuddy(spnWidth);
    width->addWidget(lblWidth);
    width->addWidget(spnWidth);
    edits->addLayout(width);
    cmdWidth = button("Se&t width", "cmdWidth", "Set pen width", "Draws the chosen runs at the pen width shown");
    cmdUp = button("Move u&p", "cmdUp", "Move up", "Draws the chosen runs later (Ctrl+Up)");
    cmdDown = button("Move dow&n", "cmdDown", "Move down", "Draws the chosen runs earlier (Ctrl+Down)");
    cmdHide = button("&Hide", "cmdHide", "Hide", "Leaves the chosen runs off the canvas (Space)");
    cmdShow = button("&Show", "cmdShow", "Show", "Puts the chosen hidden runs back on the canvas (Space)");
    edits->addStretch(1);
    middle->addLayout(edits);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdUse = new QPushButton(QStringLiteral("&Use"), this);
    cmdUse->setObjectName(QStringLiteral("cmdUse"));
    cmdUse->setAccessibleName(QStringLiteral("Use"));
    cmdUse->setAccessibleDescription(QStringLiteral("Sets the main window's controls to the chosen run"));
    cmdUse->setEnabled(false);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAccessibleName(QStringLiteral("Close"));
    buttons->addWidget(cmdUse);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    resize(680, 320);
}

void frmRuns::Refresh()
{
    // MainForm is asked for only once the main window is known to exist.
    if (!MainFormExists())
        return;
    frmMain& main = MainForm();
    const VectorShadow& shadow = main.ShadowOf(main.Pic1());
    // Makes repeated calls cheap and keeps the user's selection when nothing has changed. m_filled
    // is needed because the first revision may equal the initial value of m_revision.
    if (m_filled && shadow.Revision() == m_revision)
        return;
    m_revision = shadow.Revision();
    m_filled = true;
    m_runs = CanvasRunsNewestFirst(shadow);
    Fill();
}

void frmRuns::Fill()
{
    // The same place in the list stays chosen, counted from the oldest run, unless an
    // edit names the runs to choose.
    const int chosen = lstRuns->currentItem() ? lstRuns->indexOfTopLevelItem(lstRuns->currentItem()) : -1;
    // Has to be worked out before the list is cleared. New runs appear on top, so the distance
    // from the bottom stays the same: row 1 of 5 is 3 from the oldest, and after one more run it
    // is row 6 - 1 - 3 = 2.
    const int fromOldest = chosen < 0 ? -1 : lstRuns->topLevelItemCount() - 1 - chosen;
    // Taken and emptied in one step, so an edit's choice counts for a single filling.
    const std::optional<std::vector<std::size_t>> choose = std::exchange(m_choose, std::nullopt);
    // m_runs is already the new list while the old rows are still there, so a handler running now
    // could match a row with the wrong run. The buttons are updated once at the end instead.
    const QSignalBlocker quiet(lstRuns);
    lstRuns->clear();
    for (const CanvasRun& run : m_runs) {
        auto* item = new QTreeWidgetItem(lstRuns);
        item->setText(kR, QString::number(run.firstRadius));
        item->setText(kSmallR, QString::number(run.secondRadius));
        item->setText(kD, QString::number(run.innerOffset));
        // A graphic level bar of 0 or less means the level is not known; the list shows a question
        // mark and cmdUse_Click leaves the level bar alone.
        item->setText(kLevel, run.graphicLevelBar > 0 ? QString::number(ShownGraphicLevel(run.graphicLevelBar))
                                                      : QStringLiteral("?"));
        item->setText(kWidth, QString::number(run.penWidth));
        item->setIcon(kColour, Swatch(run.penColor));
        item->setText(kColour, ColourText(run.penColor));
        item->setText(kPoints, QString::number(run.points));
        item->setText(kShown, run.hidden ? QStringLiteral("Hidden") : QStringLiteral("Yes"));
        for (int c = 0; c < kColumns; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // Hidden runs are only greyed; their rows stay selectable, as they must be for Show to
        // reach them.
        if (run.hidden)
            for (int c = 0; c < kColumns; ++c)
                item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
    }
    const int count = lstRuns->topLevelItemCount();
    if (choose && !choose->empty()) {
        bool first = true;
        for (int row = 0; row < count; ++row) {
            const std::size_t index = m_runs[static_cast<std::size_t>(row)].index;
            // Compares run indices and not row numbers, because an edit can move runs to other
            // rows.
            if (std::find(choose->begin(), choose->end(), index) == choose->end())
                continue;
            QTreeWidgetItem* item = lstRuns->topLevelItem(row);
            // Making an item current in this selection mode clears the rest of the selection, so
            // it is done for the first match only; the others are added with setSelected.
            if (first)
                lstRuns->setCurrentItem(item);
            item->setSelected(true);
            first = false;
        }
    } else if (count > 0) {
        // Turns the distance from the oldest back into a row. When nothing was chosen before, or
        // the list has become too short, the newest run in row 0 is taken.
        const int row = fromOldest >= 0 && fromOldest < count ? count - 1 - fromOldest : 0;
        lstRuns->setCurrentItem(lstRuns->topLevelItem(row));
    }
    UpdateButtons();
}

void frmRuns::cmdUse_Click()
{
    // The change signal is delivered through the event loop, so the list may lag behind the
    // canvas; this brings it up to date before a row is read.
    Refresh();
    const int row = lstRuns->currentItem() ? lstRuns->indexOfTopLevelItem(lstRuns->currentItem()) : -1;
    if (row < 0 || row >= static_cast<int>(m_runs.size()))
        return;
    // A copy, so the values hold even if the writes below lead to m_runs being replaced.
    const CanvasRun run = m_runs[static_cast<size_t>(row)];
    frmMain& main = MainForm();
    // Each write is a change like the user's, so the captions and the state follow.
    main.HScroll2->setValue(run.firstRadius);
    main.HScroll3->setValue(run.secondRadius);
    main.HScroll4->setValue(run.innerOffset);
    if (run.graphicLevelBar > 0) {
        main.HScroll1->setValue(run.graphicLevelBar);
        // Right after start-up the level is not yet the bar's: a bar already in place must still set it.
        if (App().GraphicLevel != static_cast<float>(run.graphicLevelBar))
            main.HScroll1_Change();
    }
    main.PicPenColor().SetBackColor(run.penColor);
    // Follows the colour write, so the handler finds the new pen colour in place.
    main.BtnEnh3_Click();
    main.Text1->setText(QString::number(run.penWidth));
    // The centre is written straight to the shared state, from which the Custom position dialog
    // loads its fields.
    App().CenterX = run.centreX;
    App().CenterY = run.centreY;
}

void frmRuns::cmdClose_Click()
{
    close();
}

std::vector<std::size_t> frmRuns::ChosenRuns() const
{
    std::vector<std::size_t> chosen;
    for (QTreeWidgetItem* item : lstRuns->selectedItems()) {
        const int row = lstRuns->indexOfTopLevelItem(item);
        if (row >= 0 && row < static_cast<int>(m_runs.size()))
            chosen.push_back(m_runs[static_cast<std::size_t>(row)].index);
    }
    // selectedItems promises no particular order, so the indices are sorted to reach the main
    // window in ascending order.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

void frmRuns::UpdateButtons()
{
    cmdUse->setEnabled(lstRuns->currentItem() != nullptr);
    // Only the edits depend on this; Use stays available while runs cannot be edited.
    const bool editable = MainFormExists() && MainForm().CanEditRuns();
    bool anyShown = false;
    bool anyHidden = false;
    // Finds out whether the selection holds shown runs, hidden runs or both. A mixed selection
    // enables Hide and Show together, and an empty one leaves every edit off.
    for (QTreeWidgetItem* item : lstRuns->selectedItems()) {
        const int row = lstRuns->indexOfTopLevelItem(item);
        if (row < 0 || row >= static_cast<int>(m_runs.size()))
            continue;
        (m_runs[static_cast<std::size_t>(row)].hidden ? anyHidden : anyShown) = true;
    }
    const bool any = editable && (anyShown || anyHidden);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdRemove, cmdPenColour, spnWidth, cmdWidth, cmdUp, cmdDown})
        w->setEnabled(any);
    cmdHide->setEnabled(editable && anyShown);
    cmdShow->setEnabled(editable && anyHidden);
}

void frmRuns::Edit(DrawingEdit::Kind kind, OleColor colour, int16_t width)
{
    if (!MainFormExists())
        return;
    // Brings the rows in line with the canvas before the indices are collected, so that an edit
    // cannot name runs from an outdated list.
    Refresh();
    DrawingEdit::Edit edit;
    edit.kind = kind;
    edit.runs = ChosenRuns();
    edit.colour = colour;
    edit.width = width;
    // Nothing is sent to the main window when no run is selected, for instance when a shortcut key
    // is pressed in an empty list.
    if (edit.runs.empty())
        return;
    // An empty optional means there is no result to show, so the list and its selection stay as
    // they are.
    const std::optional<std::vector<std::size_t>> after = MainForm().EditRuns(edit);
    if (!after)
        return;
    // Set before Refresh, because Fill picks it up there. The queued change signal that arrives
    // later finds the same revision and does not fill the list again.
    m_choose = *after;
    Refresh();
}

void frmRuns::cmdRemove_Click()
{
    Edit(DrawingEdit::Kind::Remove);
}

void frmRuns::cmdPenColour_Click()
{
    const std::vector<std::size_t> chosen = ChosenRuns();
    QTreeWidgetItem* current = lstRuns->currentItem();
    // The current row supplies the colour the dialog starts from, while the edit itself goes to
    // every selected run.
    const int row = current ? lstRuns->indexOfTopLevelItem(current) : -1;
    if (chosen.empty() || row < 0 || row >= static_cast<int>(m_runs.size()))
        return;
    // The colour the chosen run has now is offered first.
    CommonDialog& dialog = CommonDialog1();
    dialog.Color = static_cast<int>(m_runs[static_cast<std::size_t>(row)].penColor);
    // Cancelling the colour dialog ends here, before any run is changed.
    if (!dialog.ShowColor(this))
        return;
    // Keeps the three colour bytes and drops the top one: 0x010000FF becomes 0x0000FF.
    Edit(DrawingEdit::Kind::PenColour, static_cast<OleColor>(dialog.Color) & 0xFFFFFF);
}

void frmRuns::cmdWidth_Click()
{
    // The 0 merely fills the place of the colour parameter, which comes before the width.
    Edit(DrawingEdit::Kind::PenWidth, 0, static_cast<int16_t>(spnWidth->value()));
}

void frmRuns::cmdUp_Click()
{
    // The newest run is at the top, so moving a run up the list means drawing it later, over more
    // of the others.
    Edit(DrawingEdit::Kind::Later);
}

void frmRuns::cmdDown_Click()
{
    // Down the list is towards the oldest run, hence earlier in the drawing.
    Edit(DrawingEdit::Kind::Earlier);
}

void frmRuns::cmdHide_Click()
{
    Edit(DrawingEdit::Kind::Hide);
}

void frmRuns::cmdShow_Click()
{
    Edit(DrawingEdit::Kind::Show);
}

bool frmRuns::eventFilter(QObject* watched, QEvent* event)
{
    // Other objects and other events take the normal path; only key presses in the list are
    // examined.
    if (watched != lstRuns || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Qt adds the keypad modifier for keypad keys, and on macOS for the arrow keys too; without
    // removing it the exact comparisons below would fail for them.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        cmdRemove_Click();
        // Returning true ends the event here, so the tree does not act on the same key as well.
        return true;
    }
    // Requires Ctrl alone, so plain arrows and Shift with arrows still move and extend the
    // selection.
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && mods == Qt::ControlModifier) {
        key->key() == Qt::Key_Up ? cmdUp_Click() : cmdDown_Click();
        return true;
    }
    // The state of the Hide button decides: with one shown and one hidden run chosen, Space hides
    // first, and a second Space can then show both.
    if (key->key() == Qt::Key_Space && mods == Qt::NoModifier) {
        // Hides the chosen runs; when all of them are hidden already, shows them.
        cmdHide->isEnabled() ? cmdHide_Click() : cmdShow_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmRuns::ShowOwnedBy(QWidget* owner)
{
    // The window flags are given again because setParent would otherwise drop them and embed the
    // window. The call also hides it, so a new owner leads to centring and showing below.
    if (owner && parentWidget() != owner)
        setParent(owner, windowFlags());
    if (!isVisible()) {
        if (owner) {
            const QRect o = owner->frameGeometry();
            move(o.x() + (o.width() - width()) / 2, o.y() + (o.height() - height()) / 2);
        }
        show();
    }
    raise();
    activateWindow();
    // Puts the keyboard in the list, where Delete, Space and the Ctrl+arrow shortcuts work.
    lstRuns->setFocus(Qt::OtherFocusReason);
}

void frmRuns::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up with the canvas on each showing; it costs little when the revision is unchanged.
    Refresh();
}

void frmRuns::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, as it closes the dialogs.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmRuns::closeEvent(QCloseEvent* event)
{
    // Deletion on close happens later, in the event loop, so the slot is emptied now and RunsForm
    // cannot hand out the closing window. The test spares a newer window in the slot.
    if (RunsSlot() == this)
        RunsSlot() = nullptr;
    QWidget::closeEvent(event);
}
