// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/mdlConst.h"
#include "mainwindow/frmMain.h"
#include "document/Recovery.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    // Help, the version, a refusal and a machine without a display need no window system.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const mdlConst::CommandLine line = mdlConst::ReadCommandLine(arguments);
    const bool display = mdlConst::DisplayReachable(arguments);
    if (line.action != mdlConst::CommandLine::Action::Run || !display) {
        QCoreApplication core(argc, argv);
        return mdlConst::AnswerWithoutWindow(line, display);
    }
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    // Only the program itself keeps a recovery file; tests start it when they want one.
    Recovery().Start();
    mdlConst::Main(mdlConst::StartFile(QApplication::arguments()));
    const int result = QApplication::exec();
    DestroyMainForm();
    return result;
}
