// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// A metafile that crashes or hangs its decoder is an unreadable picture to the main window.
#include "MainWindowFixture.h"

#include "canvas/ForeignDecoder.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kRegressions = QStringLiteral(GYRANO_DATA_DIR "/regressions");
const QString kGoodPicture = QStringLiteral(GYRANO_DATA_DIR "/regressions/wmf-maxrecord-4GiB-malloc.wmf");

} // namespace

class TestMainDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void init() { QVERIFY(dir.isValid()); }
    void cleanup()
    {
        fixture.TearDown();
        ForeignDecoder::SetHelperPath(QStringLiteral(GYRANO_DECODER_PATH));
    }
    void failedHelperChangesNothing_data();
    void failedHelperChangesNothing();

private:
    MainWindowFixture fixture;
    QTemporaryDir dir;
};

void TestMainDecoder::failedHelperChangesNothing_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QByteArray>("helper"); // a stand-in script; empty for the real helper
    QTest::newRow("helper crashes in libwmf")
        << kRegressions + QStringLiteral("/wmf-exttextout-without-font-segv.wmf") << QByteArray();
    QTest::newRow("helper stopped on CPU time")
        << kRegressions + QStringLiteral("/wmf-font-height0-hang.wmf") << QByteArray();
    QTest::newRow("helper killed after it hung") << kGoodPicture << QByteArray("exec sleep 60");
    QTest::newRow("helper killed by a signal") << kGoodPicture << QByteArray("kill -KILL $$");
}

void TestMainDecoder::failedHelperChangesNothing()
{
    QFETCH(QString, picture);
    QFETCH(QByteArray, helper);
    frmMain& f = fixture.StartUp();
    MainWindowFixture::QuickSettings(f);
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    const QImage before = f.Pic1().PersistentImage();
    const QString title = f.windowTitle();
    QVERIFY(!IsBlank(before));
    if (!helper.isEmpty()) {
        const QString script = dir.filePath(QStringLiteral("helper"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + helper + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ForeignDecoder::SetHelperPath(script);
    }

    fixture.answers = {MessageBox::kNo}; // do not save the drawing first
    fixture.AnswerFile(picture);
    f.mnuLoad->trigger();
    QCOMPARE(fixture.boxes.size(), 1); // the save question, nothing after it
    QCOMPARE(f.Pic1().PersistentImage(), before);
    QCOMPARE(f.Pic().PersistentImage(), before);
    QCOMPARE(f.windowTitle(), title);
    QCOMPARE(App().FileName, QStringLiteral("New.bmp"));
    QCOMPARE(App().IsModified, kTrue);
    QCOMPARE(App().HistoryCount, 1);
    QVERIFY(f.mnuEditUndo->isEnabled());

    // The window goes on working: another run, then a picture the real helper draws.
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QCOMPARE(App().HistoryCount, 2);
    ForeignDecoder::SetHelperPath(QStringLiteral(GYRANO_DECODER_PATH));
    fixture.answers = {MessageBox::kNo};
    fixture.AnswerFile(kGoodPicture);
    f.mnuLoad->trigger();
    QCOMPARE(App().FileName, kGoodPicture);
    QCOMPARE(App().HistoryCount, 0);
    QCOMPARE(f.Pic1().InnerWidthPixels(), 1);
    QCOMPARE(f.Pic1().InnerHeightPixels(), 5);
}

QTEST_MAIN(TestMainDecoder)
#include "tst_frmmain_decoder.moc"
