// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/MainWindowFixture.h"

#include "dialogs/frmAbout.h"
#include "dialogs/frmExamples.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Built beside the program, this checks that the files the program reads beside its
// executable are there, in the build tree and in an installed copy alike.
class TestProgramFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    void cleanup() { fixture.TearDown(); }
    void filesBesideTheExecutable();
    void startThroughALink();

private:
    MainWindowFixture fixture;
};

void TestProgramFolder::filesBesideTheExecutable()
{
    frmAbout about(nullptr);
    const QString text = about.Text1->toPlainText();
    QVERIFY2(QFile::exists(frmAbout::AboutFilePath(frmExamples::ProgramFolder())), qPrintable(text));
    QVERIFY(!text.trimmed().isEmpty());
    QVERIFY(!text.startsWith(QStringLiteral("Can't open file")));

    frmMain& f = fixture.StartUp();
    frmExamples& examples = ExamplesForm();
    examples.ShowOwnedBy(&f);
    QVERIFY(examples.cmbStep->count() > 0);
    QVERIFY(!examples.Picture1().PersistentImage().isNull());
    QVERIFY(!IsBlank(examples.Picture1().PersistentImage()));
    examples.close();

    MainWindowFixture::QuickSettings(f);
    QVERIFY(IsBlank(f.Pic1().PersistentImage()));
    QTest::mouseClick(f.cmdStart, Qt::LeftButton);
    QVERIFY(!IsBlank(f.Pic1().PersistentImage()));
    QVERIFY(fixture.boxes.isEmpty());
}

void TestProgramFolder::startThroughALink()
{
    // A link in a folder that holds nothing else, as bin/ does after an install.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("linked-start"));
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), link));
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(link, {QStringLiteral("filesBesideTheExecutable")});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TestProgramFolder::filesBesideTheExecutable()"), output.constData());
}

QTEST_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
