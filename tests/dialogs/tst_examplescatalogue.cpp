// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/ExamplesCatalogue.h"

#include "canvas/PictureFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace ExamplesCatalogue;

// Lets ReadStatus be stored in a QVariant, which the data columns and QFETCH need.
Q_DECLARE_METATYPE(ExamplesCatalogue::ReadStatus)

namespace {

// One example per " / ": its picture name, "|", then its steps as r1,r2,offset,colour,width joined by ";".
QString Summary(const Catalogue& c)
{
    QStringList examples;
    // The catalogue's tables count from 1; slot 0 is a filler in each, so both loops start at 1
    // and include the count.
    for (int32_t i = 1; i <= c.ExampleCount; ++i) {
        QStringList steps;
        // The colour is a double, printed with 15 significant digits: 16711680 stays whole, where
        // the default six would give 1.67117e+07.
        for (int32_t j = 1; j <= c.StepCount.at(i); ++j)
            steps << QStringLiteral("%1,%2,%3,%4,%5")
                         .arg(c.StepRadius1.at(i).at(j))
                         .arg(c.StepRadius2.at(i).at(j))
                         .arg(c.StepOffset.at(i).at(j))
                         .arg(QString::number(c.StepPenColor.at(i).at(j), 'g', 15))
                         .arg(c.StepPenWidth.at(i).at(j));
        // The bar is written even with nothing beside it: an example with a picture and no steps
        // reads "a.bmp|", and one with neither reads "|".
        examples << c.ExampleFile.at(i) + QLatin1Char('|') + steps.join(QLatin1Char(';'));
    }
    return examples.join(QStringLiteral(" / "));
}

// The documented two-example catalogue, with CR LF line ends.
const char kDocumented[] = "[EXAMPLE]\r\n"
                           "file=twinstar.bmp\r\n"
                           "1=60,-24,12,0,1\r\n"
                           "2=90,35,20,255,3\r\n"
                           "[ENDEXAMPLE]\r\n"
                           "second example: a dense ring in blue\r\n"
                           "[Example]\r\n"
                           "file=bluering.gif\r\n"
                           "1=140,-75,30,16711680,2\r\n"
                           "[endexample]\r\n";

// The body comes without a final line end, as one is added here. Blocks can be joined directly,
// because each ends its last line.
QString Block(const QString& body)
{
    return QStringLiteral("[EXAMPLE]\n") + body + QStringLiteral("\n[ENDEXAMPLE]\n");
}

// True only when every byte was accepted. The file is flushed and closed as f goes out of scope.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Tests the catalogue reader from single lines up to the shipped file. Each function with a _data
// partner runs once per row that the partner adds, and a failed check leaves the function at once.
// The parsing tests work on text in memory through SplitLines and ReadLines; readFromDisk,
// unreadableFileFails and shippedCatalogue go through ReadCatalogue and real files. Summary
// flattens a whole catalogue into one string, so a grammar row can state the complete expected
// outcome.
class TestExamplesCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void location_data();
    void location();
    void splitLines_data();
    void splitLines();
    void getSet_data();
    void getSet();
    void readNumber_data();
    void readNumber();
    void grammar_data();
    void grammar();
    void documentedTables();
    void readFromDisk();
    void unreadableFileFails();
    void pictureNames_data();
    void pictureNames();
    void stepText_data();
    void stepText();
    void penColour_data();
    void penColour();
    void penWidthText_data();
    void penWidthText();
    void shippedCatalogue();
};

void TestExamplesCatalogue::location_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("ordinary folder") << "/opt/gyrano/bin"
                                     << "/opt/gyrano/bin/examples/Examples.exm";
    QTest::newRow("trailing slash is not doubled") << "/opt/gyrano/"
                                                   << "/opt/gyrano/examples/Examples.exm";
    QTest::newRow("root folder") << "/"
                                 << "/examples/Examples.exm";
}

void TestExamplesCatalogue::location()
{
    QFETCH(QString, programFolder);
    QFETCH(QString, catalogue);
    // The two calls are chained as a reader needs them: the program folder gives the examples
    // folder, and that gives the file. The separator between them is the first call's job, which
    // is why it is checked on its own.
    const QString folder = ExamplesFolderOf(programFolder);
    QVERIFY(folder.endsWith(QLatin1Char('/')));
    QCOMPARE(CataloguePath(folder), catalogue);
}

void TestExamplesCatalogue::splitLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // A line end closes a line and doesn't open another, so the final one adds no empty entry.
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("LF") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    // CR LF counts as one break. The three breaks here, two CR LF and one LF, leave two empty
    // lines between a and b.
    QTest::newRow("blank lines kept") << QByteArray("a\r\n\r\n\nb") << QStringList{"a", "", "", "b"};
    QTest::newRow("blanks kept") << QByteArray(" a \r\n") << QStringList{" a "};
    // No bytes give no lines at all, not one empty line.
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestExamplesCatalogue::splitLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitLines(bytes), lines);
}

void TestExamplesCatalogue::getSet_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("result");
    // Lines 1..6 of the table used below.
    QTest::newRow("any case, rest not trimmed") << "file=" << 1 << 6 << " Pic.BMP ";
    QTest::newRow("first match wins") << "1=" << 1 << 6 << "10,20";
    QTest::newRow("range starts later") << "1=" << 4 << 6 << "11,21";
    QTest::newRow("10= is not 1=") << "10=" << 1 << 6 << "5";
    QTest::newRow("last line included") << "2=" << 1 << 6 << "x";
    QTest::newRow("range ends before the match") << "2=" << 1 << 5 << "";
    QTest::newRow("first after last") << "1=" << 4 << 3 << "";
    // A block that was never closed keeps 0 as its end. The range 2 to 0 is empty, so such a block
    // yields no values.
    QTest::newRow("end 0 of an open block") << "1=" << 2 << 0 << "";
    // An end past the table is cut to the last line instead of being read.
    QTest::newRow("beyond the table") << "2=" << 6 << 99 << "x";
    QTest::newRow("key longer than every line") << "file=and more" << 1 << 6 << "";
}

void TestExamplesCatalogue::getSet()
{
    QFETCH(QString, key);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, result);
    // The empty entry at index 0 is a filler, so that line numbers start at 1. An empty result
    // stands for no match as well as for a key with nothing after it.
    const QStringList lines{"", "FILE= Pic.BMP ", "1=10,20", "10=5", "1=11,21", "file=second", "2=x"};
    QCOMPARE(GetSet(lines, key, first, last), result);
}

void TestExamplesCatalogue::readNumber_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("blanks around") << " 32 " << true << 32.0;
    QTest::newRow("tabs around") << "\t7\t" << true << 7.0;
    QTest::newRow("plus sign") << "+5" << true << 5.0;
    QTest::newRow("negative fraction") << "-2.5" << true << -2.5;
    QTest::newRow("point without fraction") << "5." << true << 5.0;
    QTest::newRow("fraction without integer part") << ".25" << true << 0.25;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("only blanks") << "   " << false << 0.0;
    // General number parsers commonly take an exponent; the catalogue's format doesn't, so
    // ReadNumber has to rule it out itself.
    QTest::newRow("exponent") << "1e3" << false << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("blank after sign") << "- 5" << false << 0.0;
    QTest::newRow("two numbers") << "5 5" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    // U+0661 is a digit in Unicode, but only the ASCII digits count here.
    QTest::newRow("digits of another script") << QString(QChar(0x0661)) << false << 0.0;
    // The value is 10 to the power -401, below the smallest double. Underflow is accepted as 0,
    // unlike a number too large for its field, which fails the reading.
    QTest::newRow("too small to hold reads 0") << "0." + QString(400, QLatin1Char('0')) + "1" << true << 0.0;
}

void TestExamplesCatalogue::readNumber()
{
    QFETCH(QString, field);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    // No row expects -1, so an accepted field whose value was never stored would show.
    double read = -1;
    QCOMPARE(ReadNumber(field, read), isNumber);
    // For a refused field only the return value is promised, so the output is not compared.
    if (isNumber)
        QCOMPARE(read, value);
}

// Each row gives a catalogue text, the status of reading it and its Summary. The summary is stated
// for failures too, because what was read before the fault stays in the catalogue.
void TestExamplesCatalogue::grammar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ReadStatus>("status");
    QTest::addColumn<QString>("summary");

    const auto R = ReadStatus::Read;
    QTest::newRow("documented catalogue") << QString::fromLatin1(kDocumented) << R
                                          << "twinstar.bmp|60,-24,12,0,1;90,35,20,255,3 / "
                                             "bluering.gif|140,-75,30,16711680,2";
    QTest::newRow("markers in any case") << "[eXaMpLe]\n1=1,2,3,4,5\n[EndExample]" << R << "|1,2,3,4,5";
    // The end line with a blank behind it is plain text, so the block runs on to the last line.
    // The second start line has a blank too and opens nothing: one example, not two.
    QTest::newRow("marker with a blank after is text")
        << "[EXAMPLE]\nfile=a.bmp\n[ENDEXAMPLE] \n[EXAMPLE] \n[ENDEXAMPLE]" << R << "a.bmp|";
    QTest::newRow("marker with a blank before is text")
        << " [EXAMPLE]\n[EXAMPLE]\nfile=b.bmp\n [ENDEXAMPLE]\n[ENDEXAMPLE]" << R << "b.bmp|";
    QTest::newRow("picture key in capitals") << Block("FILE=Big.BMP") << R << "Big.BMP|";
    QTest::newRow("blank before equals is no key") << Block("file =a.bmp") << R << "|";
    QTest::newRow("blank after equals starts the name") << Block("file= a.bmp") << R << " a.bmp|";
    QTest::newRow("name verbatim with folders and blanks")
        << Block("file=sub/my pic.bmp  ") << R << "sub/my pic.bmp  |";
    QTest::newRow("first picture line wins") << Block("file=one.bmp\nfile=two.bmp") << R << "one.bmp|";
    QTest::newRow("steps and pictures in any order, text between")
        << Block("2=2,2,2,2,2\nfree text\n\nfile=p.bmp\n1=1,1,1,1,1") << R << "p.bmp|1,1,1,1,1;2,2,2,2,2";
    QTest::newRow("first line of a step wins") << Block("1=1,1,1,1,1\n1=9,9,9,9,9") << R << "|1,1,1,1,1";
    // Steps are looked up by number, 1, 2, 3 and so on, and the first gap ends the search. Step 4
    // is therefore never reached and the count is 2.
    QTest::newRow("step 3 missing") << Block("1=1,1,1,1,1\n2=2,2,2,2,2\n4=4,4,4,4,4") << R << "|1,1,1,1,1;2,2,2,2,2";
    // A value list of blanks counts as missing, so it stops the search just as a gap does, and
    // step 3 is lost.
    QTest::newRow("blank value list ends the steps") << Block("1=1,1,1,1,1\n2=   \n3=3,3,3,3,3") << R << "|1,1,1,1,1";
    QTest::newRow("empty value list ends the steps") << Block("1=\n2=2,2,2,2,2") << R << "|";
    QTest::newRow("key with a blank is no key") << Block(" 1=1,1,1,1,1\n1 =1,1,1,1,1") << R << "|";
    QTest::newRow("key with a leading zero is no key") << Block("01=1,1,1,1,1") << R << "|";
    {
        QStringList eleven;
        for (int j = 1; j <= 11; ++j)
            eleven << QStringLiteral("%1=%1,0,0,0,1").arg(j);
        QTest::newRow("eleventh step ignored")
            << Block(eleven.join(QLatin1Char('\n'))) << R
            << "|1,0,0,0,1;2,0,0,0,1;3,0,0,0,1;4,0,0,0,1;5,0,0,0,1;6,0,0,0,1;7,0,0,0,1;8,0,0,0,1;9,0,0,0,1;10,0,0,0,1";
    }
    // Only three fields are given; the absent colour and width read 0.
    QTest::newRow("blanks around fields") << Block("1=50, 32 ,10") << R << "|50,32,10,0,0";
    QTest::newRow("fields after the fifth ignored") << Block("1=50,32,10,255,2,99,100") << R << "|50,32,10,255,2";
    // Text that is no number costs only its own field. A number that is readable but out of range
    // fails the whole reading instead, as the rows near the end show.
    QTest::newRow("unreadable field reads 0") << Block("1=50,abc,10,255,2") << R << "|50,0,10,255,2";
    // Four fields round halves to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and
    // 4.5 gives 4. The colour stays a double, so 100.7 is kept.
    QTest::newRow("halves to even, colour keeps its fraction")
        << Block("1=2.5,3.5,-2.5,100.7,4.5") << R << "|2,4,-2,100.7,4";
    QTest::newRow("exponent is not a number") << Block("1=1,1,1,1e3,1") << R << "|1,1,1,0,1";
    // The range is judged after rounding. 2147483647.4 drops to the largest 32-bit value, and
    // -2147483648.5 goes to the even -2147483648, which still fits.
    QTest::newRow("rounding at the 32-bit limits")
        << Block("1=2147483647.4,-2147483648.5,0,0,1") << R << "|2147483647,-2147483648,0,0,1";
    // An end line before any start closes nothing, and the step after the block's end is not taken
    // into the block.
    QTest::newRow("lines outside blocks ignored")
        << "[ENDEXAMPLE]\n1=9,9,9,9,9\nfile=x.bmp\n" + Block("1=1,1,1,1,1") + "2=2,2,2,2,2" << R << "|1,1,1,1,1";
    // The new start line leaves the first block without an end. It is still counted, but its empty
    // range gives neither picture nor steps, hence the lone bar.
    QTest::newRow("block without its end line, then one with")
        << "[EXAMPLE]\nfile=a.bmp\n1=1,1,1,1,1\n[EXAMPLE]\nfile=b.bmp\n[ENDEXAMPLE]" << R << "| / b.bmp|";
    // Until another block starts, each end line moves the end further down, so the picture line
    // between the two falls inside the block.
    QTest::newRow("second end line replaces the first")
        << "[EXAMPLE]\n[ENDEXAMPLE]\nfile=late.bmp\n[ENDEXAMPLE]" << R << "late.bmp|";
    QTest::newRow("line feeds alone") << "[EXAMPLE]\nfile=lf.bmp\n1=1,2,3,4,5\n[ENDEXAMPLE]" << R << "lf.bmp|1,2,3,4,5";
    QTest::newRow("carriage returns alone")
        << "[EXAMPLE]\rfile=cr.bmp\r1=1,2,3,4,5\r[ENDEXAMPLE]" << R << "cr.bmp|1,2,3,4,5";

    QTest::newRow("no block start") << "file=a.bmp\n1=1,1,1,1,1\n[ENDEXAMPLE]" << ReadStatus::NoExamples << "";
    QTest::newRow("empty file") << "" << ReadStatus::NoExamples << "";

    const auto F = ReadStatus::Failed;
    // An unclosed block is tolerated when another follows, but not as the last one. The complete
    // example before it is kept, and the open one is counted with nothing in it.
    QTest::newRow("last block left open")
        << Block("file=a.bmp\n1=1,2,3,4,5") + "[EXAMPLE]\nfile=b.bmp\n1=9,9,9,9,9" << F << "a.bmp|1,2,3,4,5 / |";
    // 99999999999 doesn't fit 32 bits, so reading stops at step 2 of the first example. Step 1 and
    // the picture stay, step 2 is not counted, and the second example is counted but never filled.
    QTest::newRow("overflow stops in the middle of an example")
        << Block("file=a.bmp\n1=1,1,1,1,1\n2=1,99999999999,1,1,1\n3=3,3,3,3,3") + Block("file=b.bmp\n1=2,2,2,2,2") << F
        << "a.bmp|1,1,1,1,1 / |";
    // Half to even takes 2147483647.5 up to 2147483648, one more than fits; the row with .4 above
    // stays inside.
    QTest::newRow("half above the 32-bit range overflows")
        << Block("file=a.bmp\n1=2147483647.5,0,0,0,1") << F << "a.bmp|";
    QTest::newRow("overflowing width") << Block("1=1,1,1,1,-2147483649") << F << "|";
    // The colour is held as a double, so its limit is that of a double, about 1.8e308, and 400
    // nines exceed it.
    QTest::newRow("colour beyond a double") << Block("1=1,1,1," + QString(400, QLatin1Char('9')) + ",1") << F << "|";
}

void TestExamplesCatalogue::grammar()
{
    QFETCH(QString, text);
    QFETCH(ReadStatus, status);
    QFETCH(QString, summary);
    Catalogue c;
    // Set beforehand to show that ReadLines resets the tables but leaves the folder, which belongs
    // to ReadCatalogue.
    c.ExamplesFolder = QStringLiteral("/somewhere/examples/");
    const ReadResult result = ReadLines(SplitLines(text.toUtf8()), c);
    QCOMPARE(result.status, status);
    // An error text is present exactly when the status is Failed.
    QCOMPARE(result.error.isEmpty(), status != ReadStatus::Failed);
    QCOMPARE(Summary(c), summary);
    QCOMPARE(c.ExamplesFolder, QStringLiteral("/somewhere/examples/"));
    // Checked for failed readings too: a count must never point past the step slots.
    for (int32_t i = 1; i <= c.ExampleCount; ++i)
        QVERIFY(c.StepCount.at(i) >= 0 && c.StepCount.at(i) <= kMaxSteps);
}

void TestExamplesCatalogue::documentedTables()
{
    Catalogue c;
    QCOMPARE(ReadLines(SplitLines(kDocumented), c).status, ReadStatus::Read);
    QCOMPARE(c.ExampleCount, 2);
    // Ten lines of text and the filler at index 0.
    QCOMPARE(c.ExampleLines.size(), 11);
    QCOMPARE(c.ExampleLines.at(6), QStringLiteral("second example: a dense ring in blue"));
    QCOMPARE(c.ExampleStart, (QVector<int32_t>{0, 1, 7}));
    QCOMPARE(c.ExampleEnd, (QVector<int32_t>{0, 5, 10}));
    QCOMPARE(c.StepCount, (QVector<int16_t>{0, 2, 1}));
    QCOMPARE(c.StepPenColor.at(2).at(1), 16711680.0);
    // Unused steps stay zero-filled.
    QCOMPARE(c.StepRadius1.at(2).at(2), 0);
}

void TestExamplesCatalogue::readFromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Catalogue c;
    // A leftover count, to show that a reading that finds no file still empties the catalogue.
    c.ExampleCount = 7;

    // Without the folder: empty, silent, and the folder is known for later.
    ReadResult result = ReadCatalogue(dir.path(), c);
    QCOMPARE(result.status, ReadStatus::Missing);
    QCOMPARE(c.ExampleCount, 0);
    QCOMPARE(c.ExamplesFolder, dir.path() + QStringLiteral("/examples/"));

    // A folder of that name is no catalogue.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("examples/Examples.exm")));
    QCOMPARE(ReadCatalogue(dir.path(), c).status, ReadStatus::Missing);
    // The folder has to go before a file can be created under the same name. Its parent stays, and
    // the writes below need it.
    QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("examples/Examples.exm")));

    const QString path = dir.filePath(QStringLiteral("examples/Examples.exm"));
    QVERIFY(WriteFile(path, "just some text\r\n"));
    QCOMPARE(ReadCatalogue(dir.path(), c).status, ReadStatus::NoExamples);
    QCOMPARE(c.ExampleCount, 0);

    QVERIFY(WriteFile(path, kDocumented));
    // The same catalogue object is read into again, so each reading must replace what the one
    // before left.
    result = ReadCatalogue(dir.path(), c);
    QCOMPARE(result.status, ReadStatus::Read);
    QCOMPARE(Summary(c),
             QStringLiteral("twinstar.bmp|60,-24,12,0,1;90,35,20,255,3 / bluering.gif|140,-75,30,16711680,2"));
}

void TestExamplesCatalogue::unreadableFileFails()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("examples")));
    const QString path = dir.filePath(QStringLiteral("examples/Examples.exm"));
    Catalogue c;

    // Far too large to be a catalogue: refused before anything is read.
    QVERIFY(WriteFile(path, kDocumented));
    // One byte over the limit, the smallest size that must be refused. The start is still a good
    // catalogue, so only the size can cause the failure.
    QVERIFY(QFile::resize(path, kMaxFileBytes + 1));
    ReadResult result = ReadCatalogue(dir.path(), c);
    QCOMPARE(result.status, ReadStatus::Failed);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(c.ExampleCount, 0);

    // The superuser can read a file whatever its permission bits, so the rest would fail for root.
    // The size check above has already run by then.
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind this user");
    // Cuts the file back to the original text, without the array's terminating zero, so that the
    // permissions are the only obstacle left.
    QVERIFY(QFile::resize(path, sizeof kDocumented - 1));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions{}));
    result = ReadCatalogue(dir.path(), c);
    // Restored before the checks, because a failing one leaves the function at once.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(result.status, ReadStatus::Failed);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(c.ExampleCount, 0);
}

// A path is expected even for refused names: PreviewPath only joins and turns backslashes into
// slashes. A caller must therefore ask PictureNameAllowed before opening the result.
void TestExamplesCatalogue::pictureNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain name") << "a.bmp" << true << "/x/examples/a.bmp";
    QTest::newRow("sub-folder") << "sub/a.bmp" << true << "/x/examples/sub/a.bmp";
    QTest::newRow("backslash sub-folder") << "sub\\a.bmp" << true << "/x/examples/sub/a.bmp";
    // Two dots matter only as a whole path component, not as part of a name.
    QTest::newRow("dots inside names") << "..a..bmp" << true << "/x/examples/..a..bmp";
    QTest::newRow("current folder") << "./a.bmp" << true << "/x/examples/./a.bmp";
    // The name is appended to the folder, not resolved as an absolute path, so a leading slash
    // merely doubles the separator.
    QTest::newRow("leading slash stays inside") << "/two.bmp" << true << "/x/examples//two.bmp";
    QTest::newRow("leading backslash stays inside") << "\\sub\\two.bmp" << true << "/x/examples//sub/two.bmp";
    QTest::newRow("parent folder") << "../a.bmp" << false << "/x/examples/../a.bmp";
    QTest::newRow("parent deeper down") << "sub/../../a.bmp" << false << "/x/examples/sub/../../a.bmp";
    // This path would still end inside the examples folder. It is refused all the same, because
    // any parent component is, wherever it would lead.
    QTest::newRow("backslash parent") << "sub\\..\\a.bmp" << false << "/x/examples/sub/../a.bmp";
    QTest::newRow("parent alone") << ".." << false << "/x/examples/..";
}

void TestExamplesCatalogue::pictureNames()
{
    QFETCH(QString, name);
    QFETCH(bool, allowed);
    QFETCH(QString, path);
    QCOMPARE(PictureNameAllowed(name), allowed);
    QCOMPARE(PreviewPath(QStringLiteral("/x/examples/"), name), path);
}

void TestExamplesCatalogue::stepText_data()
{
    QTest::addColumn<QString>("stepLine");
    QTest::addColumn<QString>("text");
    QTest::newRow("documented") << "1=60,-24,12,0,1"
                                << "60 : -24 : 12 : 0 : 1";
    QTest::newRow("colour with fraction") << "1=2.5,3.5,-2.5,100.7,4.5"
                                          << "2 : 4 : -2 : 100.7 : 4";
    QTest::newRow("large colour stays whole") << "1=140,-75,30,16711680,2"
                                              << "140 : -75 : 30 : 16711680 : 2";
    // A double keeps the sign of -0 and would print it; the text must show a plain 0.
    QTest::newRow("negative zero colour") << "1=1,1,1,-0,1"
                                          << "1 : 1 : 1 : 0 : 1";
    // Cut to 15 significant digits, the last rounded up: ...012345678 becomes ...012346.
    QTest::newRow("fifteen digits") << "1=1,1,1,0.1234567890123456789,1"
                                    << "1 : 1 : 1 : 0.123456789012346 : 1";
}

void TestExamplesCatalogue::stepText()
{
    QFETCH(QString, stepLine);
    QFETCH(QString, text);
    Catalogue c;
    // The list has no filler, as ReadLines adds slot 0 itself. The step is then example 1, step 1.
    QCOMPARE(ReadLines({"[EXAMPLE]", stepLine, "[ENDEXAMPLE]"}, c).status, ReadStatus::Read);
    QCOMPARE(StepText(c, 1, 1), text);
}

void TestExamplesCatalogue::penColour_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("colour");
    QTest::newRow("2.5 gives 2") << 2.5 << true << 2;
    QTest::newRow("3.5 gives 4") << 3.5 << true << 4;
    QTest::newRow("white") << 16777215.0 << true << 0xFFFFFF;
    // Rounding comes before the range check: -0.5 goes to the even neighbour 0 and is accepted,
    // while -1 is not.
    QTest::newRow("-0.5 gives black") << -0.5 << true << 0;
    // Half to even gives 16777216, one above white.
    QTest::newRow("beyond white") << 16777215.5 << false << 0;
    QTest::newRow("negative") << -1.0 << false << 0;
    // Converting such a double to a 32-bit integer is undefined, so the range has to be judged on
    // the double.
    QTest::newRow("far beyond 32 bits") << 1e300 << false << 0;
}

void TestExamplesCatalogue::penColour()
{
    QFETCH(double, value);
    QFETCH(bool, accepted);
    QFETCH(int, colour);
    // No row expects -7, so the last check shows that a refused colour leaves the output
    // untouched.
    int32_t result = -7;
    QCOMPARE(PenColorOf(value, result), accepted);
    QCOMPARE(result, accepted ? colour : -7);
}

void TestExamplesCatalogue::penWidthText_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "1";
    QTest::newRow("1") << 1 << "1";
    QTest::newRow("9") << 9 << "9";
    // A width above 9 falls back to 1; it is not clamped to 9. Zero and negative widths do the
    // same.
    QTest::newRow("12") << 12 << "1";
    QTest::newRow("negative") << -3 << "1";
}

void TestExamplesCatalogue::penWidthText()
{
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(PenWidthText(width), text);
}

void TestExamplesCatalogue::shippedCatalogue()
{
    const QString file = QFINDTESTDATA("../../examples/Examples.exm");
    QVERIFY(!file.isEmpty());
    QDir programFolder = QFileInfo(file).dir();
    // The file lies in the examples folder, but ReadCatalogue wants the folder above it and
    // appends "examples/" itself.
    QVERIFY(programFolder.cdUp());
    Catalogue c;
    QCOMPARE(ReadCatalogue(programFolder.path(), c).status, ReadStatus::Read);
    // Adding or removing shipped examples beyond these bounds means changing them here.
    QVERIFY(c.ExampleCount >= 5 && c.ExampleCount <= 8);
    for (int32_t i = 1; i <= c.ExampleCount; ++i) {
        const QString& name = c.ExampleFile.at(i);
        // An empty name has no parent component to object to, so it is tested for separately.
        QVERIFY2(PictureNameAllowed(name) && !name.isEmpty(), qPrintable(name));
        // Every preview loads and fits the window's frame of 257 pixels.
        const QImage preview = PictureFile::Load(PreviewPath(c.ExamplesFolder, name));
        QVERIFY2(!preview.isNull(), qPrintable(name));
        QVERIFY(preview.width() <= 257 && preview.height() <= 257);
        QVERIFY(c.StepCount.at(i) >= 2);
        // Every step is one the main window accepts.
        for (int32_t j = 1; j <= c.StepCount.at(i); ++j) {
            // Only the acceptance of the colour matters here; the converted value is not used.
            int32_t colour = 0;
            QVERIFY(c.StepRadius1.at(i).at(j) >= 1 && c.StepRadius1.at(i).at(j) <= 150);
            QVERIFY(c.StepRadius2.at(i).at(j) >= -80 && c.StepRadius2.at(i).at(j) <= 80);
            QVERIFY(c.StepOffset.at(i).at(j) >= 0 && c.StepOffset.at(i).at(j) <= 30);
            QVERIFY(PenColorOf(c.StepPenColor.at(i).at(j), colour));
            // 1 to 9 are the widths PenWidthText shows unchanged.
            QVERIFY(c.StepPenWidth.at(i).at(j) >= 1 && c.StepPenWidth.at(i).at(j) <= 9);
        }
    }
}

// Runs without an application object, which is enough because the pictures are QImages and no
// widget is created.
QTEST_APPLESS_MAIN(TestExamplesCatalogue)
#include "tst_examplescatalogue.moc"
