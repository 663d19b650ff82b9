// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// The examples catalogue: reading it, then everything the Examples window asks of it.
#include "dialogs/ExamplesCatalogue.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ExamplesCatalogue;
    Catalogue catalogue;
    catalogue.ExamplesFolder = QStringLiteral("/examples/");
    ReadLines(SplitLines(Bytes(data, size)), catalogue);
    for (int32_t example = 1; example <= catalogue.ExampleCount; ++example) {
        const QString name = catalogue.ExampleFile.value(example);
        PictureNameAllowed(name);
        PreviewPath(catalogue.ExamplesFolder, name);
        const int32_t steps = catalogue.StepCount.value(example);
        // As the window does: the step list shows every step, Apply checks the step first.
        for (int32_t step = 1; step <= steps; ++step) {
            StepText(catalogue, example, step);
            if (step > kMaxSteps)
                continue;
            int32_t colour = 0;
            PenColorOf(catalogue.StepPenColor.value(example).at(step), colour);
            PenWidthText(catalogue.StepPenWidth.value(example).at(step));
        }
    }
    return 0;
}
