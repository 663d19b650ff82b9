// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "canvas/mdlPrint.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/mdlConst.h"
#include "dialogs/MeasurementUnits.h"
#include "mainwindow/frmMain.h"
#include "document/Recovery.h"
#include "platform/CommonDialog.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/ProgressDialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QPrinter>
#include <QSettings>
#include <QTemporaryDir>

#include <QImage>
#include <QList>
#include <QScrollBar>
#include <QTest>

// True when every pixel of the image is the given colour.
inline bool IsBlank(const QImage& image, QRgb colour = 0xFFFFFFFF)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

// Picks the entry with this item data from the opened list with the mouse, as a
// person does; the entry already selected may be picked again.
inline void PickFromList(QComboBox* combo, const QVariant& data)
{
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex item = view->model()->index(combo->findData(data), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    QTRY_VERIFY(!view->window()->isVisible());
}

// Every test starts from a fresh start-up: new state, new forms, scripted dialogs.
struct MainWindowFixture {
    QList<MessageBox::Request> boxes;
    QList<int> answers; // given to message boxes in turn; OK when exhausted
    // Sees each box before its answer; kept from one start-up to the next.
    std::function<void(const MessageBox::Request&)> onBox;
    QList<CommonDialog::Kind> dialogs;
    std::function<bool(CommonDialog::Kind, CommonDialog&)> dialogAnswer;
    QStringList modals; // object names of the modal dialogs opened
    std::function<int(QDialog&)> modalAnswer;
    // Answers each update of a progress dialog: true presses Cancel.
    std::function<bool(int permille)> progressAnswer;

    // The user's own choices never reach a test, nor a test's the user: QSettings keeps
    // them in a folder of this process's own, the same for every start-up within it.
    static void IsolateUserChoices()
    {
        static QTemporaryDir folder;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    }

    // Starts as the program does, with these command-line arguments after its name;
    // firstAnswers go to the boxes start-up itself shows.
    frmMain& StartUp(const QStringList& arguments = {}, const QList<int>& firstAnswers = {})
    {
        TearDown();
        IsolateUserChoices();
        answers = firstAnswers;
        MessageBox::SetResponder([this](const MessageBox::Request& r) {
            boxes << r;
            if (onBox)
                onBox(r);
            return answers.isEmpty() ? MessageBox::kOk : answers.takeFirst();
        });
        CommonDialog::SetResponder([this](CommonDialog::Kind kind, CommonDialog& d) {
            dialogs << kind;
            return dialogAnswer ? dialogAnswer(kind, d) : false;
        });
        // The program's own modal dialogs are cancelled unless a test answers them.
        ModalDialog::SetResponder([this](QDialog& d) {
            modals << d.objectName();
            if (modalAnswer)
                return modalAnswer(d);
            d.reject();
            return int{QDialog::Rejected};
        });
        ProgressDialog::SetResponder([this](int permille) { return progressAnswer && progressAnswer(permille); });
        // Print goes nowhere: a PDF without a file name prints nothing.
        mdlPrint::Printer().setOutputFormat(QPrinter::PdfFormat);
        mdlPrint::Printer().setOutputFileName(QString());
        mdlConst::Main(mdlConst::StartFile(QStringList{QStringLiteral("tesmar-gyrano")} + arguments));
        // A drawing left by a crash is read in the background; start-up ends with its answer.
        if (waitForRecovery && !QTest::qWaitFor([] { return !MainForm().RecoveryWork().Offering(); }, 120000))
            qWarning("The recovery question was never answered.");
        return MainForm();
    }
    // Whether StartUp returns only once a recovery question has been answered.
    bool waitForRecovery = true;

    // Answers the next file dialogs with this path (empty: cancel).
    void AnswerFile(const QString& path)
    {
        dialogAnswer = [path](CommonDialog::Kind, CommonDialog& d) {
            if (path.isEmpty())
                return false;
            d.FileName = path;
            return true;
        };
    }

    // Loads a plain picture of this size and colour through the Load command.
    bool LoadPlainPicture(frmMain& f, const QString& path, QSize size, QRgb colour)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        if (!picture.save(path, "BMP"))
            return false;
        AnswerFile(path);
        f.mnuLoad->trigger();
        return f.Pic1().PersistentImage() == picture;
    }

    void TearDown()
    {
        EventPump::SetHook({});
        Clock::SetTimeOfDaySource({});
        if (MainFormExists()) {
            // Leave without the close question.
            App().IsModified = kFalse;
            DestroyMainForm();
        }
        App() = ApplicationState{};
        CommonDialog1() = CommonDialog{};
        boxes.clear();
        answers.clear();
        dialogs.clear();
        dialogAnswer = {};
        modals.clear();
        modalAnswer = {};
        progressAnswer = {};
    }

    // A quick run: one turn at the coarsest step.
    static void QuickSettings(frmMain& f)
    {
        f.HScroll3->setValue(25);
        f.HScroll1->setValue(16);
    }
};
