// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlConst.h"

#include "canvas/PictureFile.h"
#include "dialogs/MeasurementUnits.h"
#include "dialogs/frmColors.h"
#include "mainwindow/frmMain.h"
#include "platform/Recovery.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QScreen>

namespace mdlConst {

void PrepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("Tesmar Gyrano"));
    QApplication::setDesktopFileName(QStringLiteral("tesmar-gyrano"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tesmar-gyrano.svg")));
    PictureFile::PrepareDecoders();
    // The layout is designed in twips around an 8-point sans serif.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        MeasurementUnits::SetTwipsPerPixel(MeasurementUnits::TwipsPerPixelForDpi(screen->logicalDotsPerInchX()),
                                           MeasurementUnits::TwipsPerPixelForDpi(screen->logicalDotsPerInchY()));
    }
}

void Main()
{
    frmMain& main = MainForm();
    main.show();
    // The first thing the user sees after a crash.
    if (Recovery().Active())
        main.OfferRecovery();
    ColorsForm().ShowOwnedBy(&main);
    main.activateWindow();
}

} // namespace mdlConst
