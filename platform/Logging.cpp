// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/Logging.h"

// Warnings and worse are on by default: a dropped failure must leave a line somewhere.
Q_LOGGING_CATEGORY(lcRecovery, "gyrano.recovery", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDecoder, "gyrano.decoder", QtWarningMsg)
Q_LOGGING_CATEGORY(lcExport, "gyrano.export", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDocument, "gyrano.document", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPictures, "gyrano.pictures", QtWarningMsg)
Q_LOGGING_CATEGORY(lcOutline, "gyrano.outline", QtWarningMsg)
Q_LOGGING_CATEGORY(lcJobs, "gyrano.jobs", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPrint, "gyrano.print", QtWarningMsg)
