// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The modal About box: title, the free text of About.txt, a credit line, OK
// and System Info. Loaded afresh each time it opens.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    // Reads About.txt from programFolder; an empty folder means the executable's.
    explicit frmAbout(QWidget* owner, const QString& programFolder = QString());

    void frmAbout_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void StartSysInfo();

    // The About text's path in a folder, without doubling a trailing separator.
    static QString AboutFilePath(const QString& folder);

    // Client size, twips.
    static constexpr int kWidthTwips = 5745;
    static constexpr int kHeightTwips = 4605;

    // Controls, named as designed. Label1[0] is the title's shadow, Label1[1] the title.
    std::array<QLabel*, 2> Label1{};
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void CentreOnScreen();

    QString m_programFolder;
};

// Opens the About box modal over its owner and destroys it when it closes.
void ShowAboutBox(QWidget* owner);
