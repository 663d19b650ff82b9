// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/PrintFit.h"

QSizeF PrintedSize(float w, float h, float pageW, float pageH)
{
    // No page to print on: nothing would fit, and the ratios would divide by zero.
    if (!(pageW > 0) || !(pageH > 0))
        return QSizeF();
    const float rW = w / pageW;
    const float rH = h / pageH;
    if (rW >= rH) {
        if (rW > 1)
            return QSizeF(pageW, h / rW);
        return QSizeF(w, h);
    }
    if (rH > 1)
        return QSizeF(w / rH, pageH);
    return QSizeF(w, h);
}
