// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlConst.h"

#include "canvas/PictureFile.h"
#include "dialogs/MeasurementUnits.h"
#include "dialogs/frmColors.h"
#include "mainwindow/frmMain.h"
#include "platform/WindowOrder.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QScreen>
#include <QUrl>

#include <algorithm>

namespace mdlConst {

void PrepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("Tesmar Gyrano"));
    QApplication::setDesktopFileName(QStringLiteral("tesmar-gyrano"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tesmar-gyrano.svg")));
    PictureFile::PrepareDecoders();
    SetLayoutFont(LayoutFontPoints(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF()));
}

double LayoutFontPoints(double desktopPoints)
{
    constexpr double kUnsetDesktopPoints = 9;
    return desktopPoints > kUnsetDesktopPoints ? desktopPoints : kDesignFontPoints;
}

void SetLayoutFont(double points)
{
    // The layout is designed in twips around an 8-point sans serif.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(points);
    QApplication::setFont(font);
    const double scale = std::max(1.0, points / kDesignFontPoints);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        MeasurementUnits::SetTwipsPerPixel(
            MeasurementUnits::TwipsPerPixelForDpi(screen->logicalDotsPerInchX() * scale),
            MeasurementUnits::TwipsPerPixelForDpi(screen->logicalDotsPerInchY() * scale));
    }
}

void Main(const QString& startFile)
{
    frmMain& main = MainForm();
    main.show();
    // The first thing the user sees after a crash.
    const bool recovered = main.OfferRecovery();
    ColorsForm().ShowOwnedBy(&main);
    WindowOrder::AppearLast(&main, &ColorsForm());
    main.activateWindow();
    // A file named on the command line would replace the drawing just recovered.
    if (!startFile.isEmpty() && !recovered)
        main.OpenAtStart(startFile);
}

QString StartFile(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A picture to load at start."));
    // An unknown option is no reason to refuse the file beside it.
    parser.parse(arguments);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return QString();
    // Some launchers hand over a file URL rather than a path.
    const QUrl url(files.constFirst());
    return url.isLocalFile() ? url.toLocalFile() : files.constFirst();
}

} // namespace mdlConst
