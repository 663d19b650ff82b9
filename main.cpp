// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlConst.h"
#include "mainwindow/frmMain.h"
#include "document/Recovery.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    // Only the program itself keeps a recovery file; tests start it when they want one.
    Recovery().Start();
    mdlConst::Main(mdlConst::StartFile(QApplication::arguments()));
    const int result = QApplication::exec();
    DestroyMainForm();
    return result;
}
