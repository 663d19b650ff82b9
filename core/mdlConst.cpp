// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlConst.h"

#include "canvas/PictureFile.h"
#include "dialogs/MeasurementUnits.h"
#include "dialogs/frmColors.h"
#include "mainwindow/frmMain.h"
#include "platform/FreeMemory.h"
#include "platform/WindowOrder.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QScreen>
#include <QTextStream>
#include <QUrl>

#include <algorithm>

namespace mdlConst {

// Prepares the application, turns the command line into an action and opens the first windows.
// ReadCommandLine reduces the arguments to a CommandLine value holding an action with a file or an
// error. AnswerWithoutWindow turns that value into text and an exit status, while Main takes just
// the file and opens the windows. Reading and answering build their parsers with the same
// DescribeOptions, so the help text lists the options that are really parsed. PrepareApplication
// has to come before Main, because the windows are laid out with the font and twips per pixel it
// sets.
QIcon ProgramIcon()
{
    // Built on the first call and kept; later calls return copies that share its data.
    static const QIcon icon = [] {
        QIcon i;
        // The sizes a window's frame and task list take; the desktop's own theme has the larger.
        for (const int size : {16, 32, 48})
            i.addFile(QStringLiteral(":/icons/tesmar-gyrano-%1.png").arg(size), QSize(size, size));
        return i;
    }();
    return icon;
}

void PrepareApplication()
{
    FreeMemory::ShareOneHeap();
    QApplication::setApplicationName(QStringLiteral("Tesmar Gyrano"));
    QApplication::setDesktopFileName(QStringLiteral("tesmar-gyrano"));
    QApplication::setWindowIcon(ProgramIcon());
    PictureFile::PrepareDecoders();
    // pointSizeF is -1 for a font sized in pixels; LayoutFontPoints then falls back to the
    // design's size.
    SetLayoutFont(LayoutFontPoints(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF()));
}

double LayoutFontPoints(double desktopPoints)
{
    constexpr double kUnsetDesktopPoints = 9;
    // 9 or less gives 8.25, while 10 gives 10, so no result lies between 8.25 and 9.
    return desktopPoints > kUnsetDesktopPoints ? desktopPoints : kDesignFontPoints;
}

void SetLayoutFont(double points)
{
    // The layout is designed in twips around an 8-point sans serif.
    QFont font;
    // Families are tried in this order, the later ones standing in where the first is not
    // installed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(points);
    QApplication::setFont(font);
    // At 11 points the scale is 11 / 8.25 = 1.33, so a 96 dpi screen is laid out as if it had 128.
    // A size below the design's keeps scale 1 and does not shrink the layout.
    const double scale = std::max(1.0, points / kDesignFontPoints);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        MeasurementUnits::SetTwipsPerPixel(
            MeasurementUnits::TwipsPerPixelForDpi(screen->logicalDotsPerInchX() * scale),
            MeasurementUnits::TwipsPerPixelForDpi(screen->logicalDotsPerInchY() * scale));
    }
}

// The start file waits for the recovery offer: if one is made, opening is left to the callback
// given to OfferRecovery, otherwise it happens here once both windows are shown. The callback
// holds its own copy of the name, so it may run after Main has returned.
void Main(const QString& startFile)
{
    frmMain& main = MainForm();
    main.show();
    // A file named on the command line would replace the drawing just recovered.
    const auto openStartFile = [startFile](bool recovered) {
        if (!startFile.isEmpty() && !recovered)
            MainForm().OpenAtStart(startFile);
    };
    // The first thing the user sees after a crash, once its file has been read.
    const bool offered = main.OfferRecovery(openStartFile);
    ColorsForm().ShowOwnedBy(&main);
    WindowOrder::AppearLast(&main, &ColorsForm());
    // The Colors window was shown after the main one, so the main window is made active again.
    main.activateWindow();
    if (!offered)
        openStartFile(false);
}

namespace {

// The program's options; the file argument is optional.
void DescribeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Draws trochoid curves onto a canvas."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A picture or a drawing document to open at start."),
                                 QStringLiteral("[FILE]"));
}

// Qt's own options that take a value, which QApplication reads itself.
QStringList WithoutQtOptions(const QStringList& arguments)
{
    // Names stand without dashes, as the loop strips them: -style and --style both match.
    static const QStringList kWithValue = {
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon"), QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("title"),
        QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("session"), QStringLiteral("name")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // From "--" on everything is kept as it stands, so a file named like an option still
        // reaches the parser.
        if (a == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        QString name = a;
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        if (i > 0 && a.startsWith(QLatin1Char('-')) && kWithValue.contains(name)) {
            // Skips the value too, which would otherwise count as a file: "prog -style fusion
            // a.png" becomes "prog a.png". An option that comes last without a value is just
            // dropped.
            ++i;
            continue;
        }
        kept << a;
    }
    return kept;
}

} // namespace

// The checks run in order of precedence: help, then version, then the number of files, so "--help
// a b" shows help rather than a refusal.
CommandLine ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    DescribeOptions(parser);
    // An unknown option is no reason to refuse the file beside it.
    parser.parse(WithoutQtOptions(arguments));
    CommandLine line;
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        line.action = CommandLine::Action::Refuse;
        line.error = QStringLiteral("Only one file can be opened; %1 were given.").arg(files.size());
        return line;
    }
    if (!files.isEmpty()) {
        // Some launchers hand over a file URL rather than a path.
        const QUrl url(files.constFirst());
        line.file = url.isLocalFile() ? url.toLocalFile() : files.constFirst();
    }
    return line;
}

// Also empty for help, version and a refusal, since those return before the file is set.
QString StartFile(const QStringList& arguments)
{
    return ReadCommandLine(arguments).file;
}

bool DisplayReachable(const QStringList& arguments)
{
    // A variable that is set but empty counts as missing. Nothing is connected to, so a name for a
    // dead display still passes.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return arguments.contains(QStringLiteral("-platform")) || arguments.contains(QStringLiteral("--platform"));
}

QString NoDisplayText()
{
    return QStringLiteral("tesmar-gyrano: no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set.");
}

// For Run with a display it writes nothing and returns 0, the same status as help and version, so
// the caller must look at the action to know whether to go on.
int AnswerWithoutWindow(const CommandLine& line, bool displayReachable)
{
    QCoreApplication::setApplicationName(QStringLiteral("tesmar-gyrano"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GYRANO_VERSION));
    // This parser parses nothing; it is there for its help text.
    QCommandLineParser parser;
    DescribeOptions(parser);
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (line.action) {
    case CommandLine::Action::Help:
        out << parser.helpText();
        return 0;
    case CommandLine::Action::Version:
        out << "Tesmar Gyrano " << GYRANO_VERSION << '\n';
        return 0;
    case CommandLine::Action::Refuse:
        err << "tesmar-gyrano: " << line.error << '\n' << parser.helpText();
        return 1;
    case CommandLine::Action::Run:
        break;
    }
    // Only Run gets this far, so help, version and refusals are answered without a display as
    // well.
    if (!displayReachable) {
        err << NoDisplayText() << '\n';
        return 1;
    }
    return 0;
}

} // namespace mdlConst
