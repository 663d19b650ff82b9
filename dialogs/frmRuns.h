// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/CanvasRuns.h"
#include "document/DrawingEdit.h"
#include "platform/OleColor.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// The Runs window: the runs on the canvas now, newest first, and Use, which sets the
// main window's controls to the chosen run so that Start draws it again. The chosen
// runs can be edited; the main window changes the drawing, this window only asks.
class frmRuns : public QWidget
{
    Q_OBJECT

public:
    explicit frmRuns(QWidget* owner);

    // Shows the window modeless above its owner, centred over it when it opens.
    void ShowOwnedBy(QWidget* owner);
    // Reads the canvas's runs again if they have changed since the list was filled.
    void Refresh();

    void cmdUse_Click();
    void cmdClose_Click();
    void cmdRemove_Click();
    void cmdPenColour_Click();
    void cmdWidth_Click();
    // Up the list is later in the drawing: the list is newest first.
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdHide_Click();
    void cmdShow_Click();

    // Shadow indices of the chosen runs, oldest first.
    std::vector<std::size_t> ChosenRuns() const;

    // A colour as the list shows it: "#FF0000" for red.
    static QString ColourText(OleColor colour);

    // The runs listed, in the list's order.
    const std::vector<CanvasRun>& Runs() const { return m_runs; }

    QLabel* lblRuns = nullptr;
    QTreeWidget* lstRuns = nullptr;
    QPushButton* cmdUse = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdPenColour = nullptr;
    QLabel* lblWidth = nullptr;
    QSpinBox* spnWidth = nullptr;
    QPushButton* cmdWidth = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QPushButton* cmdHide = nullptr;
    QPushButton* cmdShow = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    void Fill();
    void UpdateButtons();
    void Edit(DrawingEdit::Kind kind, OleColor colour = 0, int16_t width = 1);

    std::vector<CanvasRun> m_runs;
    uint64_t m_revision = 0;
    bool m_filled = false;
    // Shadow indices to choose when the list is filled next; otherwise the choice stays.
    std::optional<std::vector<std::size_t>> m_choose;
};

// The one Runs window, created on first use and owned by the main window.
frmRuns& RunsForm();
bool RunsFormExists();
