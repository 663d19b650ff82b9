// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlConst.h"

#include <QUrl>
#include <QtTest>

using Action = mdlConst::CommandLine::Action;
// Makes the enum known to Qt's meta-type system, without which a test column could not hold it and
// QFETCH could not read it back.
Q_DECLARE_METATYPE(Action)

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readCommandLine_data();
    void readCommandLine();
    void displayReachable_data();
    void displayReachable();
};

void TestCommandLine::readCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    const QString none;
    QTest::newRow("nothing") << QStringList{} << Action::Run << none << none;
    QTest::newRow("a file") << QStringList{"a.bmp"} << Action::Run << "a.bmp" << none;
    QTest::newRow("a file URL") << QStringList{"file:///tmp/a%20b.bmp"} << Action::Run << "/tmp/a b.bmp" << none;
    QTest::newRow("--help") << QStringList{"--help"} << Action::Help << none << none;
    // Help wins over the file named before it, and the file is then expected to stay empty.
    QTest::newRow("-h beside a file") << QStringList{"a.bmp", "-h"} << Action::Help << none << none;
    QTest::newRow("--help-all") << QStringList{"--help-all"} << Action::Help << none << none;
    QTest::newRow("--version") << QStringList{"--version"} << Action::Version << none << none;
    QTest::newRow("-v") << QStringList{"-v"} << Action::Version << none << none;
    QTest::newRow("two files") << QStringList{"a.bmp", "b.bmp"} << Action::Refuse << none
                               << "Only one file can be opened; 2 were given.";
    QTest::newRow("Qt's own option and its value") << QStringList{"-platform", "offscreen", "a.bmp"} << Action::Run
                                                   << "a.bmp" << none;
    // What follows -- is a file even with a leading dash, and the unknown option before it is
    // passed over rather than refused.
    QTest::newRow("an unknown option, then --") << QStringList{"--no-such-option", "--", "-a.bmp"} << Action::Run
                                                << "-a.bmp" << none;
}

void TestCommandLine::readCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, file);
    QFETCH(QString, error);
    // The rows hold just what follows the program's name, so a name is put in front to give the
    // list the shape of a real command line.
    const mdlConst::CommandLine line = mdlConst::ReadCommandLine(QStringList{"tesmar-gyrano"} + arguments);
    QCOMPARE(line.action, action);
    QCOMPARE(line.file, file);
    QCOMPARE(line.error, error);
}

void TestCommandLine::displayReachable_data()
{
    QTest::addColumn<QString>("variable"); // set to a value, the others unset; empty: none
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("nothing") << QString() << QStringList{} << false;
    QTest::newRow("an X display") << "DISPLAY" << QStringList{} << true;
    QTest::newRow("a Wayland display") << "WAYLAND_DISPLAY" << QStringList{} << true;
    QTest::newRow("a chosen platform") << "QT_QPA_PLATFORM" << QStringList{} << true;
    QTest::newRow("-platform") << QString() << QStringList{"-platform", "offscreen"} << true;
}

void TestCommandLine::displayReachable()
{
    QFETCH(QString, variable);
    QFETCH(QStringList, arguments);
    QFETCH(bool, reachable);
    // The three variables are cleared first, so that the desktop or build machine running the test
    // cannot decide the result. Their old values are kept in the same order as the names.
    const char* const names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QList<QByteArray> saved;
    for (const char* name : names) {
        saved << qgetenv(name);
        qunsetenv(name);
    }
    if (!variable.isEmpty())
        qputenv(variable.toLatin1().constData(), "x");
    // The result is kept and compared after the environment is restored: a failing QCOMPARE
    // returns at once and would leave the variables changed for the next row.
    const bool result = mdlConst::DisplayReachable(QStringList{"tesmar-gyrano"} + arguments);
    for (int i = 0; i < 3; ++i) {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing, so the two are restored differently.
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    QCOMPARE(result, reachable);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
