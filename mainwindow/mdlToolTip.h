// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "platform/OleColor.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <cstdint>

class QWidget;

// Coloured balloon tips for controls: one tip window serves many controls, and the
// settings given last (colours, width, delays) apply to all of its tips.
namespace mdlToolTip {

class ToolTipBalloon;

class ToolTipWindow : public QObject
{
    Q_OBJECT

public:
    ToolTipWindow(QWidget* owner, bool balloon);
    ~ToolTipWindow() override;

    struct Tool {
        QString text;
        bool centred = false;
    };

    // The window's settings.
    int MaxTipWidth = 0; // pixels; 0 leaves the text on one line
    int InitialDelay = 500; // milliseconds
    int AutoPopDelay = 5000;
    OleColor TipTextColor = 0x000000;
    OleColor TipBkColor = 0xE1FFFF;
    bool Balloon = false;

    void AddTool(QWidget* control, const QString& text, bool centred);
    const QHash<QWidget*, Tool>& Tools() const { return m_tools; }

    // The tip of a control shown now, as the initial delay would show it.
    void ShowTip(QWidget* control);
    void HideTip();
    // The balloon on screen, or null.
    QWidget* VisibleTip() const;

    QTimer& InitialTimer() { return m_initial; }
    QTimer& AutoPopTimer() { return m_autoPop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    QHash<QWidget*, Tool> m_tools;
    QPointer<QWidget> m_pending;
    QPointer<QWidget> m_shown; // the control whose tip showed last, until the pointer leaves it
    QPointer<ToolTipBalloon> m_balloon;
    QTimer m_initial;
    QTimer m_autoPop;
};

// Nothing needs registering with this toolkit; the set is accepted as given (-1).
int16_t InitCommonCtls(int32_t classes);
void CreateToolTip(QWidget* owner, int16_t balloon);
void AddToolTip(QWidget* control, const QString& text, OleColor backColor, OleColor textColor, int maxWidth,
                int initialDelay, int autoPopDelay, int16_t centred);
void DestroyToolTips();

// The most recent tip window and every one created, in order.
ToolTipWindow* ToolTipWnd();
const QVector<QPointer<ToolTipWindow>>& ToolTipWnds();
bool ToolTipsCreated();

} // namespace mdlToolTip
