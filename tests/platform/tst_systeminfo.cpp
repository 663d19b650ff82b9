// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/SystemInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks which program names SystemInfo derives from desktop entries and which paths it refuses to
// start. The test writes five entries into a temporary directory, points the XDG data variables
// there, then compares the complete list of names.
class TestSystemInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void desktopEntriesNameTheTools();
};

void TestSystemInfo::desktopEntriesNameTheTools()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("applications")));
    const auto write = [&](const char* name, const char* text) {
        QFile f(data.filePath(QStringLiteral("applications/") + QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("a-monitor.desktop", "[Desktop Entry]\nType=Application\nName=A, monitor\n"
                               "Exec=/usr/bin/a-monitor --flag %U\nCategories=System;Monitor;\n");
    write("b-probe.desktop", "[Desktop Entry]\nType=Application\nTryExec=b-probe\nExec=b-probe -x\n"
                             "Categories=GTK;System;Monitor;\n");
    // Has no System or Monitor category, so c-editor must stay out of the result.
    write("c-editor.desktop", "[Desktop Entry]\nType=Application\nExec=c-editor\nCategories=Utility;\n");
    write("d-hidden.desktop", "[Desktop Entry]\nType=Application\nNoDisplay=true\nExec=d-hidden\n"
                              "Categories=System;Monitor;\n");
    // The action group's Exec comes first, so taking the first Exec in the file would yield
    // e-other instead of e-real. Categories also lacks its closing semicolon here.
    write("e-other-group.desktop", "[Desktop Action x]\nExec=e-other\n[Desktop Entry]\nType=Application\n"
                                   "Exec=e-real\nCategories=System;Monitor\n");
    // Both variables must be set before the lookup, or the machine's installed entries could
    // change the result. They share one directory, yet each name is expected once.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    SystemInfo::SetToolNames({});
    // Only the program's own name is taken, never a path, a field code or an argument.
    QCOMPARE(SystemInfo::ToolNames(), (QStringList{"a-monitor", "b-probe", "e-real"}));
    // Starting refuses anything that is not an absolute path to an executable file.
    QVERIFY(!SystemInfo::StartProgram(QStringLiteral("a-monitor")));
    // This path is absolute and exists, but the file was created without execute permission.
    QVERIFY(!SystemInfo::StartProgram(data.filePath(QStringLiteral("applications/a-monitor.desktop"))));
}

QTEST_GUILESS_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"
