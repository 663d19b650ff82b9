// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "MainWindowFixture.h"

#include "canvas/PictureBox.h"
#include "canvas/PictureFile.h"
#include "dialogs/frmColors.h"
#include "dialogs/frmResize.h"
#include "dialogs/frmRuns.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

// Drawings made through the main window's own commands, for tests that compare what a
// drawing gives in one form with what it gives in another.
namespace DrawingScenes {

using Kind = CommonDialog::Kind;

// Scripts drawings through the main window's own controls, so that a test can replay them row by
// row. AddPixelRows fills a data column with Steps; the test calls a row's Steps with the main
// window and a Scene, and the Scene runs the drawing, answers the dialogs it opens and notes its
// turns. Steps and Scene refer to each other, hence this declaration ahead of the definition.
// Dialog answers are set on the shared fixture before a command is triggered and emptied after it,
// since the dialog opens inside the trigger.
struct Scene;
using Steps = std::function<void(frmMain&, Scene&)>;

// What a row does to the main window, and what the test saw of the run's turns.
struct Scene {
    // Not owned: Resize and LoadPicture put their dialog answers into this fixture, so it must be
    // the one that started the window passed to them.
    MainWindowFixture& fixture;
    // Must exist and be writable before LoadPicture, which saves its picture.bmp here.
    QString folder;
    // Called at each pump, after the centre and width of the turn just drawn are noted.
    std::function<void(int pump)> between;
    struct Turn {
        QPoint centre;
        int width;
    };
    // Turns of the latest Run only, because Run empties the list first; a test that needs an
    // earlier run's turns must copy them before the next.
    QList<Turn> turns;

    // Clicks Start and counts on the whole run taking place inside that click: the hook refers to
    // the local pump counter, so it has to be gone before this returns.
    void Run(frmMain& f)
    {
        int pump = 0;
        turns.clear();
        EventPump::SetHook([&] {
            // Noted before the callback, so a change made at pump 5 first shows in the sixth
            // entry.
            turns << Turn{QPoint(App().CenterX, App().CenterY), f.Pic1().DrawWidth()};
            if (between)
                between(++pump);
        });
        QTest::mouseClick(f.cmdStart, Qt::LeftButton);
        EventPump::SetHook({});
        // Good for one run only; a later Run in the same row starts without a callback unless the
        // row sets a new one.
        between = {};
    }

    void Resize(frmMain& f, int width, int height)
    {
        // Every modal dialog opened by the trigger is taken to be the Resize window, so no other
        // may come up meanwhile. It fills the fields, presses OK and passes on the result the
        // dialog itself has set.
        fixture.modalAnswer = [=](QDialog& d) {
            auto& resize = static_cast<frmResize&>(d);
            resize.txtWidth->setText(QString::number(width));
            resize.txtHeight->setText(QString::number(height));
            resize.cmdOK_Click();
            return resize.result();
        };
        f.mnuToolsResize->trigger();
        fixture.modalAnswer = {};
    }

    static void Background(frmMain& f, OleColor colour)
    {
        // Selects the background as the colour to set; the closing BtnEnh3_Click turns the choice
        // back to the pen, as PenColour does.
        f.BtnEnh4_Click();
        ColorsForm().GetColors(colour);
        ColorsForm().cmdApply_Click();
        f.BtnEnh3_Click();
    }

    static void PenColour(frmMain& f, OleColor colour)
    {
        f.BtnEnh3_Click();
        ColorsForm().GetColors(colour);
        ColorsForm().cmdApply_Click();
    }

    // New position, then a click on the canvas at a point of the widget.
    static void ClickCentre(frmMain& f, const QPoint& at)
    {
        f.mnuToolsPositionNew->trigger();
        QTest::mouseClick(f.PicBox, Qt::LeftButton, {}, at);
    }

    // Use in the Runs window on the run at a row of its list, newest first.
    static void UseRun(frmMain& f, int row)
    {
        f.mnuToolsRuns->trigger();
        frmRuns& runs = RunsForm();
        // Brings the list up to date before the row is looked up; the row must exist, as
        // topLevelItem gives null beyond the end.
        runs.Refresh();
        runs.lstRuns->setCurrentItem(runs.lstRuns->topLevelItem(row));
        QTest::mouseClick(runs.cmdUse, Qt::LeftButton);
        runs.close();
    }

    void LoadPicture(frmMain& f)
    {
        // Blues and greens only: no pixel of it is the black pen's.
        QImage picture(300, 200, QImage::Format_RGB32);
        // Red stays 0, green climbs from 0 to 254 (299 * 255 / 300) across the width, and blue
        // goes from 128 to 227 (128 + 199 / 2) down the height.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(0, (x * 255) / 300, 128 + y / 2));
        const QString path = folder + QStringLiteral("/picture.bmp");
        // On failure this leaves only LoadPicture; the row's remaining steps still run, without
        // the picture.
        QVERIFY(PictureFile::SaveBmp(picture, path));
        fixture.AnswerFile(path);
        f.mnuLoad->trigger();
        fixture.dialogAnswer = {};
    }
};

// Exports through the File menu under the given list entry.
void ExportAs(MainWindowFixture& fixture, frmMain& f, const QString& path, int filterIndex = 1)
{
    // Accepts whichever file dialog opens, with the path and list entry filled in; the kind of
    // dialog is not looked at.
    fixture.dialogAnswer = [=](Kind, CommonDialog& d) {
        d.FileName = path;
        d.FilterIndex = filterIndex;
        return true;
    };
    f.mnuFileExport->trigger();
    fixture.dialogAnswer = {};
}

// A "steps" column of drawings in pixel mode: runs, centres moved and runs stopped
// between turns, undo, resizes, clears, background colours, New and loaded pictures.
inline void AddPixelRows()
{
    QTest::addColumn<Steps>("steps");
    // The rows copy this helper with [=], because their steps run after AddPixelRows has returned
    // and its locals are gone.
    const auto quick = [](frmMain& f) { f.HScroll1->setValue(10); };
    QTest::newRow("epitrochoid") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.Run(f);
    });
    QTest::newRow("hypotrochoid") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        f.HScroll3->setValue(-32);
        s.Run(f);
    });
    QTest::newRow("r = 0 drawn as 10") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        f.HScroll3->setValue(0);
        s.Run(f);
    });
    QTest::newRow("centre moved between turns") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        // Set before Run, which takes it up. The first five turns keep the old centre, and the
        // noted centre is 60 less across and 25 more down from the sixth on.
        s.between = [](int pump) {
            if (pump == 5) {
                App().CenterX -= 60;
                App().CenterY += 25;
            }
        };
        s.Run(f);
    });
    QTest::newRow("stop after turn 3") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        // The same button that began the run is clicked again from within it, while the first
        // click is still being handled.
        s.between = [&f](int pump) {
            if (pump == 3)
                QTest::mouseClick(f.cmdStart, Qt::LeftButton);
        };
        s.Run(f);
    });
    QTest::newRow("undo then redo") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.Run(f);
        f.HScroll3->setValue(-20);
        s.Run(f);
        f.mnuEditUndo->trigger();
        f.mnuEditRedo->trigger();
    });
    QTest::newRow("undo") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.Run(f);
        f.HScroll3->setValue(-20);
        s.Run(f);
        f.mnuEditUndo->trigger();
    });
    QTest::newRow("undo between turns of the next run") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.Run(f);
        f.HScroll3->setValue(-20);
        s.Run(f);
        f.HScroll3->setValue(45);
        // Set only for the third run, so the undo comes while two finished runs stand behind the
        // one being drawn.
        s.between = [&f](int pump) {
            if (pump == 4)
                f.mnuEditUndo->trigger();
        };
        s.Run(f);
    });
    QTest::newRow("resize crops, then grows") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.Run(f);
        s.Resize(f, 260, 150);
        s.Resize(f, 461, 269);
        // Beyond the 260 pixels left by the crop, so the second run is centred in the part that
        // was grown back.
        App().CenterX = 300;
        f.HScroll3->setValue(-20);
        s.Run(f);
    });
    QTest::newRow("resize between turns") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        // Resize uses the fixture's modal answer and leaves the pump hook alone, so turns go on
        // being noted through both size changes.
        s.between = [&](int pump) {
            if (pump == 4)
                s.Resize(f, 250, 180);
            if (pump == 9)
                s.Resize(f, 461, 269);
        };
        s.Run(f);
    });
    QTest::newRow("clear, then a run") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.Run(f);
        f.cmdClear->click();
        f.HScroll3->setValue(-32);
        s.Run(f);
    });
    QTest::newRow("clear between turns") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.between = [&f](int pump) {
            if (pump == 6)
                f.cmdClear->click();
        };
        s.Run(f);
    });
    QTest::newRow("background change") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.Run(f);
        Scene::Background(f, 0xC0FFFF);
        f.HScroll3->setValue(-32);
        s.Run(f);
    });
    QTest::newRow("new canvas, then a run") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.Run(f);
        f.mnuFileNew->trigger();
        // Set after New, so the second run is centred at 90, 90 whatever New does to the centre.
        App().CenterX = 90;
        App().CenterY = 90;
        s.Run(f);
    });
    QTest::newRow("loaded picture") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.LoadPicture(f);
        s.Run(f);
    });
    QTest::newRow("loaded picture, cleared, drawn again") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.LoadPicture(f);
        s.Run(f);
        f.cmdClear->click();
        App().CenterX = 120;
        s.Run(f);
    });
    QTest::newRow("background after a loaded picture") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.LoadPicture(f);
        s.Run(f);
        Scene::Background(f, 0xC0FFFF);
        s.Run(f);
    });
    QTest::newRow("loaded picture cropped, grown, cleared") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.LoadPicture(f);
        s.Run(f);
        // Smaller than the 300 by 200 picture both ways, so the picture itself is cut and not just
        // the canvas around it.
        s.Resize(f, 120, 90);
        s.Resize(f, 461, 269);
        f.cmdClear->click();
        s.Run(f);
    });
    QTest::newRow("loaded picture, undo, cleared") << Steps([=](frmMain& f, Scene& s) {
        quick(f);
        s.LoadPicture(f);
        s.Run(f);
        f.mnuEditUndo->trigger();
        f.cmdClear->click();
        f.HScroll3->setValue(-32);
        s.Run(f);
    });
}

} // namespace DrawingScenes

// Lets QtTest keep Steps in a data column and fetch it by type. The macro has to stand at global
// scope, hence the qualified name.
Q_DECLARE_METATYPE(DrawingScenes::Steps)
