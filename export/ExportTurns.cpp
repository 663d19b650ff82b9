// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "export/ExportTurns.h"

#include <charconv>
#include <cmath>

namespace VectorExport {

namespace {

QString Chars(const char* first, const char* last)
{
    QString text = QString::fromLatin1(first, static_cast<qsizetype>(last - first));
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// PixelVertexText into a buffer of 64 characters; returns the length.
// The value to three decimals, trailing zeros dropped, as std::to_chars rounds it, or 0
// when its thousandths lie too near a half to tell from the rounded product.
std::size_t ThreeDecimals(double v, char* buffer)
{
    // Below 2^40 the product is off by an eighth of a thousandth of a unit at most.
    const double p = v * 1000;
    const double n = std::nearbyint(p);
    if (!(std::abs(p) < 0x1p40) || std::abs(p - n) > 0.499)
        return 0;
    auto m = static_cast<long long>(n);
    char* at = buffer;
    if (m < 0) {
        *at++ = '-';
        m = -m;
    }
    at = std::to_chars(at, buffer + 64, m / 1000).ptr;
    if (const int r = static_cast<int>(m % 1000); r != 0) {
        *at++ = '.';
        const char digits[3]
            = {static_cast<char>('0' + r / 100), static_cast<char>('0' + r / 10 % 10), static_cast<char>('0' + r % 10)};
        const int kept = digits[2] != '0' ? 3 : digits[1] != '0' ? 2 : 1;
        for (int i = 0; i < kept; ++i)
            *at++ = digits[i];
    }
    const auto length = static_cast<std::size_t>(at - buffer);
    // A negative value that rounds to zero is written as 0.
    if (length == 2 && buffer[0] == '-' && buffer[1] == '0') {
        buffer[0] = '0';
        return 1;
    }
    return length;
}

// PixelVertexText into a buffer of 64 characters; returns the length.
std::size_t PixelVertexChars(double v, char* buffer)
{
    constexpr std::size_t kSize = 64;
    // Three decimals move a value by half a thousandth at most: only near a half can
    // that change its pixel.
    const bool nearHalf = !(std::abs(v - std::floor(v) - 0.5) > 0.001);
    if (!nearHalf)
        if (const std::size_t length = ThreeDecimals(v, buffer))
            return length;
    const auto chars = [&](char* end) {
        const std::size_t length = static_cast<std::size_t>(end - buffer);
        if (length == 2 && buffer[0] == '-' && buffer[1] == '0') {
            buffer[0] = '0';
            return std::size_t{1};
        }
        return length;
    };
    auto [end, ec] = std::to_chars(buffer, buffer + kSize, v, std::chars_format::fixed, 3);
    if (ec == std::errc()) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
        if (!nearHalf)
            return chars(end);
        double back = 0;
        std::from_chars(buffer, end, back);
        if (RoundToPixel(back) == RoundToPixel(v))
            return chars(end);
    }
    // Within a thousandth of a half: the exact value decides the pixel.
    return chars(std::to_chars(buffer, buffer + kSize, v, std::chars_format::fixed).ptr);
}

} // namespace

std::vector<TurnRef> AllTurns(const VectorShadow& shadow)
{
    std::vector<TurnRef> turns;
    for (const ShadowRun& r : shadow.Runs())
        for (const ShadowTurn& t : r.turns)
            turns.push_back({&r, &t});
    return turns;
}

// A vertex as the SVG and the PDF write it.
void AppendVertex(QByteArray& out, const RunRecord& run, double v)
{
    if (run.penMode) {
        out += PenVertexText(static_cast<float>(v)).toLatin1();
    } else {
        char buffer[64];
        out.append(buffer, static_cast<qsizetype>(PixelVertexChars(v, buffer)));
    }
}

QString PixelVertexText(double v)
{
    char buffer[64];
    return QString::fromLatin1(buffer, static_cast<qsizetype>(PixelVertexChars(v, buffer)));
}

QString PenVertexText(float v)
{
    char buffer[64];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
    return Chars(buffer, end);
}

} // namespace VectorExport
