// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/CanvasRuns.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// The Runs window: the runs on the canvas now, newest first, and Use, which sets the
// main window's controls to the chosen run so that Start draws it again.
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

    // The runs listed, in the list's order.
    const std::vector<CanvasRun>& Runs() const { return m_runs; }

    QLabel* lblRuns = nullptr;
    QTreeWidget* lstRuns = nullptr;
    QPushButton* cmdUse = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void Fill();

    std::vector<CanvasRun> m_runs;
    uint64_t m_revision = 0;
    bool m_filled = false;
};

// The one Runs window, created on first use and owned by the main window.
frmRuns& RunsForm();
bool RunsFormExists();
