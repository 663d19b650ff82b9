// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/frmRuns.h"

#include "platform/OleColor.h"
#include "core/AppState.h"
#include "core/DrawingChanges.h"
#include "mainwindow/frmMain.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { kR, kSmallR, kD, kLevel, kWidth, kColour, kPoints, kColumns };

QPointer<frmRuns>& RunsSlot()
{
    static QPointer<frmRuns> form;
    return form;
}

QIcon Swatch(OleColor colour)
{
    QPixmap face(16, 16);
    face.fill(QColor::fromRgb(OleToRgb(colour)));
    QPainter p(&face);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 15, 15);
    return QIcon(face);
}

} // namespace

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
    connect(lstRuns, &QTreeWidget::currentItemChanged, this,
            [this] { cmdUse->setEnabled(lstRuns->currentItem() != nullptr); });
    // Queued: a command that changes the canvas has finished with it by then.
    connect(&Changes(), &DrawingChanges::Changed, this, &frmRuns::Refresh, Qt::QueuedConnection);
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
    lstRuns->setSelectionMode(QAbstractItemView::SingleSelection);
    lstRuns->setHeaderLabels({QStringLiteral("R"), QStringLiteral("r"), QStringLiteral("d"),
                              QStringLiteral("Graphic level"), QStringLiteral("Pen width"), QStringLiteral("Colour"),
                              QStringLiteral("Points")});
    lstRuns->header()->setStretchLastSection(false);
    lstRuns->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lblRuns->setBuddy(lstRuns);
    layout->addWidget(lstRuns, 1);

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
    resize(520, 300);
}

void frmRuns::Refresh()
{
    if (!MainFormExists())
        return;
    frmMain& main = MainForm();
    const VectorShadow& shadow = main.ShadowOf(main.Pic1());
    if (m_filled && shadow.Revision() == m_revision)
        return;
    m_revision = shadow.Revision();
    m_filled = true;
    m_runs = CanvasRunsNewestFirst(shadow);
    Fill();
}

void frmRuns::Fill()
{
    // The same place in the list stays chosen, counted from the oldest run.
    const int chosen = lstRuns->currentItem() ? lstRuns->indexOfTopLevelItem(lstRuns->currentItem()) : -1;
    const int fromOldest = chosen < 0 ? -1 : lstRuns->topLevelItemCount() - 1 - chosen;
    lstRuns->clear();
    for (const CanvasRun& run : m_runs) {
        auto* item = new QTreeWidgetItem(lstRuns);
        item->setText(kR, QString::number(run.firstRadius));
        item->setText(kSmallR, QString::number(run.secondRadius));
        item->setText(kD, QString::number(run.innerOffset));
        item->setText(kLevel, run.graphicLevelBar > 0 ? QString::number(ShownGraphicLevel(run.graphicLevelBar))
                                                      : QStringLiteral("?"));
        item->setText(kWidth, QString::number(run.penWidth));
        item->setIcon(kColour, Swatch(run.penColor));
        item->setText(kColour, QString::number(run.penColor));
        item->setText(kPoints, QString::number(run.points));
        for (int c = 0; c < kColumns; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    const int count = lstRuns->topLevelItemCount();
    if (count > 0) {
        const int row = fromOldest >= 0 && fromOldest < count ? count - 1 - fromOldest : 0;
        lstRuns->setCurrentItem(lstRuns->topLevelItem(row));
    }
    cmdUse->setEnabled(lstRuns->currentItem() != nullptr);
}

void frmRuns::cmdUse_Click()
{
    Refresh();
    const int row = lstRuns->currentItem() ? lstRuns->indexOfTopLevelItem(lstRuns->currentItem()) : -1;
    if (row < 0 || row >= static_cast<int>(m_runs.size()))
        return;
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
    main.BtnEnh3_Click();
    main.Text1->setText(QString::number(run.penWidth));
    App().CenterX = run.centreX;
    App().CenterY = run.centreY;
}

void frmRuns::cmdClose_Click()
{
    close();
}

void frmRuns::ShowOwnedBy(QWidget* owner)
{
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
    lstRuns->setFocus(Qt::OtherFocusReason);
}

void frmRuns::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
}

void frmRuns::closeEvent(QCloseEvent* event)
{
    if (RunsSlot() == this)
        RunsSlot() = nullptr;
    QWidget::closeEvent(event);
}
