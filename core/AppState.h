// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

class PictureSurface;

// Flags hold -1 for true and 0 for false, as every form compares them that way.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

// The graphic level the window shows and the record writes: 17 minus the bar value.
inline int16_t ShownGraphicLevel(int barValue)
{
    return static_cast<int16_t>(17 - barValue);
}

// Tells the drawing's listeners that its state changed (see DrawingChanges).
void AnnounceDrawingChange();

// A variable of the drawing's state: a write that changes its value is announced.
template <typename T>
class Announced
{
public:
    Announced(T value = T{})
        : m_value(value)
    {}
    Announced(const Announced&) = default;
    Announced& operator=(const Announced& other) { return *this = other.m_value; }
    Announced& operator=(T value)
    {
        if (value != m_value) {
            m_value = value;
            AnnounceDrawingChange();
        }
        return *this;
    }
    Announced& operator+=(T step) { return *this = static_cast<T>(m_value + step); }
    Announced& operator-=(T step) { return *this = static_cast<T>(m_value - step); }
    operator T() const { return m_value; }

private:
    T m_value;
};

// The module-level variables shared by all forms.
struct ApplicationState {
    Announced<int32_t> CenterX = 0; // pixels from the top-left of the drawing area
    Announced<int32_t> CenterY = 0;
    double PenColor = 0; // holds a 32-bit &H00BBGGRR colour
    int16_t PenWidth = 0;
    float GraphicLevel = 0;
    int32_t StartTime = 0; // seconds since midnight
    float AngleStep = 0;
    int16_t StopRequested = kFalse;
    QString FileName;
    Announced<int16_t> IsModified = kFalse;
    int16_t HasFileName = kFalse;
    // Records live at 1..HistoryCount; index 0 is a spare slot that stays empty.
    // An empty vector means "not yet dimensioned".
    QVector<QString> History;
    int32_t HistoryCount = 0;
    QString RedoRecord;
    int16_t NewPositionMode = kFalse;
    float DragStartX = 0;
    int32_t DragStartY = 0;
    PictureSurface* ColorTarget = nullptr;
};

// The one instance every form reads and writes.
ApplicationState& App();

// Resizes History to 0..upper, keeping what fits (ReDim Preserve).
void RedimHistory(int32_t upper, bool keep = true);
