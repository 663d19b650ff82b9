// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <clocale>

#include <locale.h>

// While it lives, this thread's C library writes and reads numbers with a decimal
// point whatever the user's locale: libraries that print numbers into a file format
// (libemf2svg's SVG) would otherwise write "1,5" under a Swedish locale.
class CNumericLocale
{
public:
    CNumericLocale()
        : m_c(newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE)))
        , m_old(m_c ? uselocale(m_c) : nullptr)
    {}
    ~CNumericLocale()
    {
        if (m_c) {
            uselocale(m_old);
            freelocale(m_c);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_c;
    locale_t m_old;
};
