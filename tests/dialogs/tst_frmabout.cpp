// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlConst.h"
#include "dialogs/frmAbout.h"
#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Returns nothing because QVERIFY leaves a void function. A failure here is recorded, but the
// calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write(bytes) == bytes.size());
    f.close();
    // Set after closing, when the content is already on disk. The default of none leaves the
    // permissions the file was created with.
    if (permissions)
        QVERIFY(f.setPermissions(permissions));
}

constexpr auto kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
} // namespace

// Tests the About dialog as a real widget, with its surroundings replaced. The init function
// routes message boxes and program starts into two lists, so a test can act on the dialog and then
// check what it asked for; cleanup takes the replacements away again. Each dialog is given a
// folder of its own under one temporary directory and looks there for About.txt. The tests reach
// the dialog's controls directly through its members.
class TestAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void designedLayout();
    void aboutText_data();
    void aboutText();
    void longTextScrollsAndStaysReadOnly();
    void unreadableTextSaysWhy();
    void aboutFilePath_data();
    void aboutFilePath();
    void systemInfo_data();
    void systemInfo();
    void openedModalAndDestroyedOnClose();

private:
    // mkpath also succeeds when the folder exists, so a name can be asked for again.
    QString Folder(const QString& name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir dir;
    QByteArray savedPath;
    QList<MessageBox::Request> boxes;
    QStringList started;
};

void TestAbout::initTestCase()
{
    // Prepares the application once, before the first dialog is built.
    mdlConst::PrepareApplication();
    QVERIFY(dir.isValid());
    savedPath = qgetenv("PATH");
}

void TestAbout::init()
{
    boxes.clear();
    started.clear();
    // Each box is recorded and answered with OK at once, so no test waits for a person. The lambda
    // refers to this object, so it must not outlive the run.
    MessageBox::SetResponder([this](const MessageBox::Request& r) {
        boxes << r;
        return MessageBox::kOk;
    });
    // Reports success without running anything. Only the path asked for is kept.
    SystemInfo::SetStarter([this](const QString& program) {
        started << program;
        return true;
    });
}

// Qt Test calls this after a failed test as well, so replaced functions, tool names and PATH never
// leak into the next one.
void TestAbout::cleanup()
{
    MessageBox::SetResponder({});
    SystemInfo::SetStarter({});
    SystemInfo::SetToolNames({});
    qputenv("PATH", savedPath);
}

void TestAbout::designedLayout()
{
    frmAbout box(nullptr, Folder(QStringLiteral("layout")));
    QCOMPARE(box.windowTitle(), QStringLiteral("About Gyrano"));
    QVERIFY(box.isModal());
    // At 15 twips to the pixel, 5745 / 15 is 383 and 4605 / 15 is 307.
    QCOMPARE(box.size(), QSize(383, 307)); // 5745 x 4605 twips
    // Equal limits mean the window can't be resized.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QCOMPARE(box.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    // The title with its grey shadow 30 twips right and 60 lower.
    QCOMPARE(box.Label1[1]->text(), QStringLiteral("Tesmar Gyrano"));
    QCOMPARE(box.Label1[0]->text(), box.Label1[1]->text());
    // 30 / 15 is 2 and 60 / 15 is 4.
    QCOMPARE(box.Label1[0]->pos() - box.Label1[1]->pos(), QPoint(2, 4));
    QCOMPARE(box.Label1[1]->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0xFF));
    QCOMPARE(box.Label1[0]->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    QCOMPARE(box.Label1[1]->font().pointSize(), 36);
    QVERIFY(box.Label1[1]->font().bold());
    // Later siblings are painted over earlier ones, so the title must come after its shadow.
    QVERIFY(box.children().indexOf(box.Label1[1]) > box.children().indexOf(box.Label1[0]));

    QCOMPARE(box.Text1->geometry(), QRect(16, 56, 348, 153));
    QCOMPARE(box.Text1->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(box.cmdOK->text(), QStringLiteral("OK"));
    QCOMPARE(box.cmdOK->geometry(), QRect(272, 224, 105, 25));
    QVERIFY(box.cmdOK->isDefault());
    QCOMPARE(box.cmdSysInfo->text(), QStringLiteral("System Info"));
    QCOMPARE(box.cmdSysInfo->geometry(), QRect(272, 248, 105, 25));
    QCOMPARE(box.Frame1->geometry(), QRect(2, 272, 380, 33));
    QCOMPARE(box.Label2->parentWidget(), box.Frame1);
    QCOMPARE(box.Label2->pos(), QPoint(8, 13));
    QVERIFY(box.Label2->text().contains(QLatin1String("The Tesmar Gyrano authors")));
    QVERIFY(box.Frame1->rect().contains(box.Label2->geometry()));

    // The etched separator: grey above white, between the text and the buttons.
    box.show();
    const QImage shot = box.grab().toImage();
    // The text field ends above row 209 and the OK button starts at 224. Between them the
    // separator takes one grey and two white rows, 219 to 221, and row 222 is background again.
    QCOMPARE(QColor(shot.pixel(100, 219)), QColor(0x80, 0x80, 0x80));
    QCOMPARE(QColor(shot.pixel(100, 220)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(100, 221)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(100, 222)), QColor(0xC0, 0xC0, 0xFF));
}

void TestAbout::aboutText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    const QString missing = QStringLiteral("Can't open file: About.txt");
    // A missing file is reported inside the text field and raises no message box.
    QTest::newRow("absent") << "none" << QByteArray() << missing;
    QTest::newRow("a folder of that name is no file") << "folder" << QByteArray() << missing;
    QTest::newRow("shown unchanged") << "file" << QByteArray("Tesmar Gyrano\n\n  traces curves.\n")
                                     << QStringLiteral("Tesmar Gyrano\n\n  traces curves.\n");
    QTest::newRow("CR LF line ends are line breaks")
        << "file" << QByteArray("one\r\ntwo\r\n") << QStringLiteral("one\ntwo\n");
    QTest::newRow("empty file") << "file" << QByteArray() << QString();
    QTest::newRow("UTF-8 text") << "file" << QByteArray("Courbes \xc3\xa9l\xc3\xa9gantes")
                                << QStringLiteral("Courbes \u00e9l\u00e9gantes");
    // The byte e9 followed by an l is not valid UTF-8, so the whole text is read as a single-byte
    // code page, where e9 is the same accented letter.
    QTest::newRow("single-byte code page")
        << "file" << QByteArray("Courbes \xe9l\xe9gantes") << QStringLiteral("Courbes \u00e9l\u00e9gantes");
}

void TestAbout::aboutText()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // The row's name serves as the folder name, so no row finds the file of another.
    const QString folder = Folder(QString::fromLatin1(QTest::currentDataTag()));
    if (kind == QLatin1String("file"))
        WriteFile(folder + QStringLiteral("/About.txt"), bytes);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(folder).mkdir(QStringLiteral("About.txt")));
    frmAbout box(nullptr, folder);
    QCOMPARE(box.Text1->toPlainText(), shown);
    QVERIFY(boxes.isEmpty());
}

void TestAbout::longTextScrollsAndStaysReadOnly()
{
    const QString folder = Folder(QStringLiteral("long"));
    QByteArray text;
    // Sixty lines are far more than a field 153 pixels high can show.
    for (int i = 1; i <= 60; ++i)
        text += "Line " + QByteArray::number(i) + " of a long About text.\n";
    WriteFile(folder + QStringLiteral("/About.txt"), text);
    frmAbout box(nullptr, folder);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QScrollBar* bar = box.Text1->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QCOMPARE(bar->value(), bar->maximum());

    box.Text1->setFocus();
    // Typing, Backspace and Delete are each tried with the focus in the field, since the read-only
    // flag alone wouldn't show that the text survives them.
    QTest::keyClicks(box.Text1, QStringLiteral("typed"));
    QTest::keyClick(box.Text1, Qt::Key_Backspace);
    QTest::keyClick(box.Text1, Qt::Key_Delete);
    QVERIFY(box.Text1->isReadOnly());
    QCOMPARE(box.Text1->toPlainText(), QString::fromLatin1(text));
}

void TestAbout::unreadableTextSaysWhy()
{
    // A file that exists but cannot be read: the kernel refuses reads of this one.
    const QString folder = Folder(QStringLiteral("unreadable"));
    // Opening the link works, but the read starts at address 0, which is not mapped, and fails.
    // Unlike permission bits, this holds for the superuser too.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), folder + QStringLiteral("/About.txt")));
    frmAbout box(nullptr, folder);
    QCOMPARE(boxes.size(), 1);
    // Only its presence is checked, as the wording is not fixed here.
    QVERIFY(!boxes[0].prompt.isEmpty());
    QCOMPARE(boxes[0].style, MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal);
    QCOMPARE(boxes[0].title, MessageBox::ApplicationTitle());
    // The dialog still opens, with as much text as was read.
    QCOMPARE(box.Text1->toPlainText(), QString());
}

void TestAbout::aboutFilePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::newRow("program folder") << "/opt/gyrano"
                                    << "/opt/gyrano/About.txt";
    QTest::newRow("root: no doubled separator") << "/"
                                                << "/About.txt";
    QTest::newRow("trailing separator kept once") << "/opt/gyrano/"
                                                  << "/opt/gyrano/About.txt";
}

void TestAbout::aboutFilePath()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(frmAbout::AboutFilePath(folder), path);
}

void TestAbout::systemInfo_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("executables"); // put on PATH with the execute bit
    QTest::addColumn<bool>("realStart");
    QTest::addColumn<QString>("expectStarted"); // empty: the notice instead

    QTest::newRow("no tool anywhere") << QStringList{"gyrano-test-info"} << QStringList{} << false << QString();
    QTest::newRow("found on PATH") << QStringList{"gyrano-test-info"} << QStringList{"gyrano-test-info"} << false
                                   << "gyrano-test-info";
    // The order of the tool names decides, not that of the files: a is absent, and b is listed
    // before c although c was created first.
    QTest::newRow("first one found wins") << QStringList{"gyrano-test-a", "gyrano-test-b", "gyrano-test-c"}
                                          << QStringList{"gyrano-test-c", "gyrano-test-b"} << false << "gyrano-test-b";
    // Both names contain a slash and are passed over, so the notice appears even though a file
    // with the second one's base name is on PATH.
    QTest::newRow("paths in the list are never run")
        << QStringList{"/bin/sh", "../gyrano-test-info"} << QStringList{"gyrano-test-info"} << false << QString();
    // A file that claims to be a program but cannot be executed: the start fails.
    QTest::newRow("found but cannot start")
        << QStringList{"gyrano-test-info"} << QStringList{"gyrano-test-info"} << true << QString();
}

void TestAbout::systemInfo()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, executables);
    QFETCH(bool, realStart);
    QFETCH(QString, expectStarted);
    const QString bin = Folder(QStringLiteral("bin-%1").arg(QTest::currentDataTag()));
    // The execute bit lets the search find the file, but its content is neither a binary nor a
    // script with an interpreter line, so a direct start is refused.
    for (const QString& e : executables)
        WriteFile(bin + QLatin1Char('/') + e, "no program here\n", kExecutable);
    // PATH holds this one folder, so tools installed on the machine can't affect the outcome.
    qputenv("PATH", QFile::encodeName(bin));
    SystemInfo::SetToolNames(names);
    // An empty function brings back the real start. The recorder is gone then, so the started list
    // stays empty in that row.
    if (realStart)
        SystemInfo::SetStarter({});

    frmAbout box(nullptr, Folder(QStringLiteral("sysinfo")));
    // Drops anything recorded while the dialog was built, so only the click is judged.
    boxes.clear();
    QTest::mouseClick(box.cmdSysInfo, Qt::LeftButton);
    if (expectStarted.isEmpty()) {
        QVERIFY(started.isEmpty());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].prompt, QStringLiteral("System Information Is Unavailable At This Time"));
        QCOMPARE(boxes[0].style, MessageBox::kOkOnly);
        QCOMPARE(boxes[0].title, QStringLiteral("Tesmar_Gyrano"));
    } else {
        // The starter must get the full path found on PATH, not the bare name.
        QCOMPARE(started, QStringList{bin + QLatin1Char('/') + expectStarted});
        QVERIFY(boxes.isEmpty());
    }
}

void TestAbout::openedModalAndDestroyedOnClose()
{
    QWidget owner;
    owner.show();
    // Turns null by itself when the dialog is destroyed, which the check after closing relies on.
    QPointer<frmAbout> seen;
    bool wasModal = false;
    int opened = 0;
    // Runs inside the dialog's own event loop: answer it as a person would.
    const auto answer = [&] {
        seen = owner.findChild<frmAbout*>();
        QWidget* modal = QApplication::activeModalWidget();
        wasModal = seen && seen->isVisible() && seen->isModal() && modal == seen;
        ++opened;
        // Some window has to be closed here, or ShowAboutBox would not return and the test would
        // hang. If another modal window came up instead, that one is closed and wasModal stays
        // false.
        if (seen)
            QTest::mouseClick(seen->cmdOK, Qt::LeftButton);
        else if (modal)
            modal->close();
    };
    for (int i = 0; i < 2; ++i) {
        // Queued before the call, because ShowAboutBox blocks until the dialog is closed; its
        // event loop then runs the answer.
        QTimer::singleShot(0, &owner, answer);
        ShowAboutBox(&owner);
        QVERIFY(wasModal);
        QVERIFY(seen.isNull());
        QVERIFY(!owner.findChild<frmAbout*>());
    }
    // The second round shows that the dialog can be opened anew after being destroyed, and the
    // count that the answer ran each time.
    QCOMPARE(opened, 2);
}

// Creates the full application object that widgets need.
QTEST_MAIN(TestAbout)
#include "tst_frmabout.moc"
