// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/mdlToolTip.h"

#include "platform/WindowOrder.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWidget>

namespace mdlToolTip {

namespace {
// Shows coloured tips under controls after the pointer has rested on them. CreateToolTip makes a
// tip window and makes it the current one; AddToolTip then gives that window its settings and
// registers a control with it. From there the window watches the control's events: movement starts
// the initial timer, its timeout builds a ToolTipBalloon, and a second timer or the pointer's
// leaving takes it away. These pointers turn null when a window is deleted, so the list may hold
// null entries.
QPointer<ToolTipWindow> g_toolTipWnd;
QVector<QPointer<ToolTipWindow>> g_toolTipWnds;
bool g_toolTipsCreated = false;

constexpr int kPadding = 6;
constexpr int kStem = 7; // height of the balloon's pointer
} // namespace

// The balloon: a rounded box with a stem pointing up at the control.
class ToolTipBalloon : public QWidget
{
public:
    // The parent is the control's window: Wayland places a tip only as a popup of a window it knows.
    ToolTipBalloon(const QString& text, const ToolTipWindow& settings, bool balloon, QWidget* parent)
        : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
        , m_text(text)
        , m_back(QColor::fromRgb(OleToRgb(settings.TipBkColor)))
        , m_fore(QColor::fromRgb(OleToRgb(settings.TipTextColor)))
        , m_balloon(balloon)
    {
        // Where every window is composited the corners blend in smoothly; elsewhere the mask
        // alone shapes the balloon, which needs no compositor.
        if (WindowOrder::OnWayland())
            setAttribute(Qt::WA_TranslucentBackground);
        // Keeps keyboard focus in the window the user is working in when the tip appears.
        setAttribute(Qt::WA_ShowWithoutActivating);
        const QFontMetrics metrics(font());
        // The limit covers the whole tip, so the padding comes off first: 200 leaves 188 for the
        // text. Without a limit, 10000 is wide enough to keep ordinary text on one line.
        const int wrap = settings.MaxTipWidth > 0 ? settings.MaxTipWidth - 2 * kPadding : 10000;
        m_textRect = metrics.boundingRect(QRect(0, 0, wrap, 10000), Qt::TextWordWrap | Qt::AlignHCenter, m_text);
        const int stem = m_balloon ? kStem : 0;
        // The stem adds height only to balloons: text of 100 by 15 gives 112 by 34 with it and 112
        // by 27 without.
        resize(m_textRect.width() + 2 * kPadding, m_textRect.height() + 2 * kPadding + stem);
        // The window's own shape: without a compositor nothing else cuts the corners away.
        setMask(QRegion(Outline().toFillPolygon().toPolygon()));
    }

    // The balloon's outline in widget pixels, stem included.
    QPainterPath Outline() const
    {
        const int stem = m_balloon ? kStem : 0;
        // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside
        // the widget. The top also leaves room for the stem.
        const QRectF box = QRectF(rect()).adjusted(0.5, stem + 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, m_balloon ? 6 : 0, m_balloon ? 6 : 0);
        if (m_balloon) {
            const double mid = width() / 2.0;
            QPainterPath arrow;
            // The stem's base lies one pixel inside the box, so that the two shapes overlap and
            // can be joined.
            arrow.moveTo(mid - kStem, box.top() + 1);
            arrow.lineTo(mid, 0.5);
            arrow.lineTo(mid + kStem, box.top() + 1);
            arrow.closeSubpath();
            // Joined into one path, the shapes get a single border, with no line across the foot
            // of the stem.
            path = path.united(arrow);
        }
        return path;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int stem = m_balloon ? kStem : 0;
        painter.setPen(QPen(m_back.darker(140), 1));
        painter.setBrush(m_back);
        painter.drawPath(Outline());
        painter.setPen(m_fore);
        // Only the size of m_textRect is used. Centring within the wrap width may have given it a
        // left offset that means nothing here.
        painter.drawText(QRect(kPadding, stem + kPadding, m_textRect.width(), m_textRect.height()),
                         Qt::TextWordWrap | Qt::AlignHCenter, m_text);
    }

private:
    QString m_text;
    QColor m_back;
    QColor m_fore;
    bool m_balloon;
    QRect m_textRect;
};

// Both timers fire once per start. The pending control is held by a guarded pointer, so if it is
// deleted during the delay the timeout shows nothing.
ToolTipWindow::ToolTipWindow(QWidget* owner, bool balloon)
    : Balloon(balloon)
    , m_owner(owner)
{
    m_initial.setSingleShot(true);
    m_autoPop.setSingleShot(true);
    connect(&m_initial, &QTimer::timeout, this, [this] {
        if (m_pending)
            ShowTip(m_pending);
    });
    connect(&m_autoPop, &QTimer::timeout, this, &ToolTipWindow::HideTip);
}

// The keys can still be used here, because AddTool removes a control from the table as soon as it
// is destroyed.
ToolTipWindow::~ToolTipWindow()
{
    for (auto it = m_tools.keyBegin(); it != m_tools.keyEnd(); ++it)
        (*it)->removeEventFilter(this);
    HideTip();
}

void ToolTipWindow::AddTool(QWidget* control, const QString& text, bool centred)
{
    if (!control)
        return;
    // Adding a control again replaces its text and placement.
    m_tools.insert(control, Tool{text, centred});
    control->installEventFilter(this);
    // The tool goes when its control does.
    connect(control, &QObject::destroyed, this, [this, control] { m_tools.remove(control); });
}

// Replaces whatever tip is showing. For a control that is unregistered or not visible, it only
// hides the current one.
void ToolTipWindow::ShowTip(QWidget* control)
{
    m_initial.stop();
    HideTip();
    const auto it = m_tools.constFind(control);
    if (it == m_tools.constEnd() || !control->isVisible())
        return;
    // The balloon takes its colours and wrap width from the settings as they are now; later
    // changes apply from the next tip on.
    auto* tip = new ToolTipBalloon(it->text, *this, Balloon, control->window());
    const QPoint below = control->mapToGlobal(QPoint(control->width() / 2, control->height()));
    // A centred tip 100 wide under a control whose middle is at x 300 starts at 250; otherwise it
    // lines up with the control's left edge. Both sit one pixel below the control.
    QPoint place = it->centred ? QPoint(below.x() - tip->width() / 2, below.y() + 1)
                               : control->mapToGlobal(QPoint(0, control->height() + 1));
    if (const QScreen* screen = control->screen()) {
        const QRect area = screen->availableGeometry();
        // Shifts the tip sideways to stay on screen: with an area from 0 to 1919 and a tip 120
        // wide, x is at most 1799.
        place.setX(qBound(area.left(), place.x(), area.right() - tip->width()));
    }
    tip->move(place);
    tip->show();
    m_balloon = tip;
    // Remembered even after the tip times out, which is how eventFilter knows not to show it
    // again.
    m_shown = control;
    m_autoPop.start(AutoPopDelay);
}

// The balloon is deleted later, from the event loop, since this can run inside event handling. The
// pointer is cleared at once, so VisibleTip returns null straight away. m_shown is left for
// eventFilter to clear.
void ToolTipWindow::HideTip()
{
    m_autoPop.stop();
    if (m_balloon)
        m_balloon->deleteLater();
    m_balloon = nullptr;
}

QWidget* ToolTipWindow::VisibleTip() const
{
    return m_balloon;
}

// Only watches: it returns false on every path, so the control still receives its events.
bool ToolTipWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || !m_tools.contains(control))
        return false;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        // The tip waits until the pointer comes to rest, and once it has hidden
        // itself it stays away until the pointer has left the control.
        if (control == m_shown)
            break;
        // While no tip is up, each movement restarts the delay: with 500 ms, a move after 300 ms
        // puts the tip off until 800 ms.
        if (!m_balloon || m_pending != control) {
            m_pending = control;
            m_initial.start(InitialDelay);
        }
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        m_initial.stop();
        m_pending = nullptr;
        // Forgetting the control lets its tip appear again. A mouse press does this too, so
        // movement after a click starts a new delay.
        m_shown = nullptr;
        HideTip();
        break;
    default:
        break;
    }
    return false;
}

int16_t InitCommonCtls(int32_t)
{
    return -1;
}

// The tip window has no QObject parent; it is deleted after its owner is destroyed, or by
// DestroyToolTips. A newer window becomes the target of AddToolTip, while earlier ones go on
// serving their controls.
void CreateToolTip(QWidget* owner, int16_t balloon)
{
    auto* window = new ToolTipWindow(owner, balloon != 0);
    if (owner)
        QObject::connect(owner, &QObject::destroyed, window, &QObject::deleteLater);
    g_toolTipWnd = window;
    g_toolTipWnds.append(window);
    g_toolTipsCreated = true;
}

// Needs a CreateToolTip first and does nothing without a current window. The settings belong to
// the window, so they also change the tips of controls added before.
void AddToolTip(QWidget* control, const QString& text, OleColor backColor, OleColor textColor, int maxWidth,
                int initialDelay, int autoPopDelay, int16_t centred)
{
    ToolTipWindow* window = g_toolTipWnd;
    if (!window)
        return;
    window->MaxTipWidth = maxWidth;
    window->InitialDelay = initialDelay;
    window->AutoPopDelay = autoPopDelay;
    window->TipTextColor = textColor;
    window->TipBkColor = backColor;
    window->AddTool(control, text, centred != 0);
}

void DestroyToolTips()
{
    if (!g_toolTipsCreated)
        return;
    // Entries whose window is already gone are null, and deleting null does nothing, so a repeated
    // call is harmless. The list keeps its length.
    for (const QPointer<ToolTipWindow>& window : std::as_const(g_toolTipWnds))
        delete window.data();
}

ToolTipWindow* ToolTipWnd()
{
    return g_toolTipWnd;
}

const QVector<QPointer<ToolTipWindow>>& ToolTipWnds()
{
    return g_toolTipWnds;
}

bool ToolTipsCreated()
{
    return g_toolTipsCreated;
}

} // namespace mdlToolTip
