// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/PictureSurface.h"
#include "dialogs/ExamplesCatalogue.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QPushButton;
class QScrollBar;
class PictureBox;

// The Examples window: pages through the examples catalogue with a preview and the
// list of steps, and copies one step's settings into the main window.
class frmExamples : public QWidget
{
    Q_OBJECT

public:
    explicit frmExamples(QWidget* owner);
    ~frmExamples() override;

    // Reads the catalogue afresh and shows its first example.
    void frmExamples_Load();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdApply_Click();
    // Draws every step of the example on show, as Apply and Start would one by one.
    void cmdDrawAll_Click();
    // Unloads the window; the next opening reads the catalogue again.
    void cmdOK_Click();

    // Shows the window modeless above its owner, centred over it when it opens.
    void ShowOwnedBy(QWidget* owner);

    // The example on show, 1..ExampleCount; 0 while none has been shown.
    int32_t CurrentExample() const { return m_currentExample; }
    const ExamplesCatalogue::Catalogue& Catalogue() const { return m_catalogue; }
    PictureSurface& Picture1() { return m_Picture1; }

    // The folder whose "examples" sub-folder holds the catalogue; empty means the
    // executable's folder. Tests point it at a folder of their own.
    static void SetProgramFolder(const QString& folder);
    static QString ProgramFolder();

    // Outer size of the window, twips.
    static constexpr int kWidthTwips = 5010;
    static constexpr int kHeightTwips = 5565;

    // Controls, named as designed.
    QGroupBox* Frame1 = nullptr;
    PictureBox* Picture1Box = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdNext = nullptr;
    QComboBox* cmbStep = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdDrawAll = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void ConnectHandlers();
    // Next (+1) and Back (-1).
    void ShowExample(int direction);
    void EmptyPreview();
    void CentrePreview();
    void FillSteps();
    // Apply's steps for the list's line; false, after telling the user, when it cannot.
    bool ApplyStep(int line);
    void CentreOver(QWidget* owner);

    PictureSurface m_Picture1;
    ExamplesCatalogue::Catalogue m_catalogue;
    int32_t m_currentExample = 0;
};

// The one Examples window, loaded on first use and owned by the main window.
frmExamples& ExamplesForm();
bool ExamplesFormExists();
