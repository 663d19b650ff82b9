// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlConst.h"
#include "mainwindow/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    mdlConst::Main(mdlConst::StartFile(QApplication::arguments()));
    const int result = QApplication::exec();
    DestroyMainForm();
    return result;
}
