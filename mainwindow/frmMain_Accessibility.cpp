// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// What the main window tells assistive technology, and how the keyboard moves through it.
#include "mainwindow/frmMain.h"

#include "canvas/PictureBox.h"
#include "mainwindow/ColorButton.h"
#include "mainwindow/LeftBand.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

#include <iterator>

namespace {

// Widgets carrying these properties get the interface below instead of Qt's generic one.
constexpr const char* kRoleProperty = "gyranoAccessibleRole";
constexpr const char* kFallbackNameProperty = "gyranoAccessibleFallbackName";
constexpr const char* kDecorativeProperty = "gyranoAccessibleDecorative";

bool IsDecorative(const QWidget* w)
{
    return w->property(kDecorativeProperty).toBool();
}

// A plain widget shown with a real role. A label keeps its text as its name and falls back
// to a fixed name while empty; decorative children are left out of the tree.
class AccessibleArea : public QAccessibleWidget
{
public:
    AccessibleArea(QWidget* w, QAccessible::Role role)
        : QAccessibleWidget(w, role)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        if (!widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (const auto* label = qobject_cast<const QLabel*>(widget()); label && !label->text().isEmpty())
            return label->text();
        return widget()->property(kFallbackNameProperty).toString();
    }

    int childCount() const override { return static_cast<int>(Children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = Children();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> Children() const
    {
        QList<QWidget*> result;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && !qobject_cast<QMenu*>(w) && !IsDecorative(w))
                result << w;
        }
        return result;
    }
};

QAccessibleInterface* AreaFactory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    const QVariant role = w->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new AccessibleArea(w, static_cast<QAccessible::Role>(role.toInt()));
}

// The role is set before the name: naming a widget may already create its interface.
void Describe(QWidget* w, QAccessible::Role role, const QString& name)
{
    w->setProperty(kRoleProperty, static_cast<int>(role));
    if (!name.isEmpty())
        w->setAccessibleName(name);
}

QString WithoutAccessKey(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// Names each popup after the menu item or toolbar button that opens it.
void NameMenus(const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        if (QMenu* menu = action->menu()) {
            menu->setAccessibleName(WithoutAccessKey(action->text()));
            NameMenus(menu->actions());
        }
    }
}

// Lets the menu shortcuts win over a focused control that would take the same keys (a text
// box reads Ctrl+U as "delete the line"); a shortcut of a disabled item then does nothing.
class MenuShortcutsFirst : public QObject
{
public:
    MenuShortcutsFirst(QMenuBar* menus, QObject* parent)
        : QObject(parent)
        , m_menus(menus)
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const QKeySequence keys(static_cast<QKeyEvent*>(event)->keyCombination());
        if (!IsMenuShortcut(m_menus->actions(), keys))
            return false;
        event->ignore();
        return true;
    }

private:
    static bool IsMenuShortcut(const QList<QAction*>& actions, const QKeySequence& keys)
    {
        for (const QAction* action : actions) {
            if (!action->shortcut().isEmpty() && action->shortcut() == keys)
                return true;
            if (action->menu() && IsMenuShortcut(action->menu()->actions(), keys))
                return true;
        }
        return false;
    }

    QMenuBar* m_menus;
};

} // namespace

void frmMain::SetAccessibleNames()
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AreaFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    // The areas of the window, named after what they hold.
    Describe(m_client, QAccessible::Client, QStringLiteral("Workspace"));
    Describe(CoolBar1, QAccessible::Pane, QStringLiteral("Command band"));
    Describe(CoolBar2, QAccessible::Pane, QStringLiteral("Pen and colours"));
    Describe(CoolBar3, QAccessible::Pane, QStringLiteral("Circles band"));
    Describe(m_toolbar3, QAccessible::ToolBar, QStringLiteral("Circles"));
    Describe(Frame3, QAccessible::Grouping, QStringLiteral("Circles and offset"));
    Describe(CoolBar4, QAccessible::Pane, QStringLiteral("Progress band"));
    Describe(m_toolbar2, QAccessible::ToolBar, QStringLiteral("Progress"));
    Describe(Frame7, QAccessible::Grouping, QStringLiteral("Progress and graphic level"));
    Describe(Frame1, QAccessible::Pane, QStringLiteral("Canvas viewport"));
    Describe(Toolbar1, QAccessible::ToolBar, QStringLiteral("Toolbar"));
    menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
    StatusBar1->setAccessibleName(QStringLiteral("Status bar"));

    // The form's background picture says nothing.
    for (QLabel* label : m_client->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->text().isEmpty())
            label->setProperty(kDecorativeProperty, true);
    }
    for (QWidget* w : Toolbar1->findChildren<QWidget*>()) {
        if (w->inherits("QToolBarSeparator"))
            Describe(w, QAccessible::Separator, QString());
        else if (w->inherits("QToolBarExtension"))
            w->setAccessibleName(QStringLiteral("More commands"));
    }

    // Status panels read as their text; the first is empty until the graphic level first changes.
    const char* const panelNames[] = {"Graphic level", "Time of drawing", "Pointer position"};
    for (size_t i = 0; i < Panels.size(); ++i) {
        Describe(Panels[i], QAccessible::StaticText, QString());
        Panels[i]->setProperty(kFallbackNameProperty, QString::fromLatin1(panelNames[i]));
    }

    // The controls, named after their captions, labels and tooltips.
    cmdStart->setAccessibleName(QStringLiteral("Start"));
    cmdClear->setAccessibleName(QStringLiteral("Clear"));
    BtnEnh2->setAccessibleName(QStringLiteral("Decrease pen width"));
    Text1->setAccessibleName(QStringLiteral("Pen width"));
    BtnEnh1->setAccessibleName(QStringLiteral("Increase pen width"));
    Describe(m_PicLineBox, QAccessible::Graphic, QStringLiteral("Pen width sample"));
    BtnEnh3->setAccessibleName(QStringLiteral("Pen colour"));
    BtnEnh3->setAccessibleDescription(QStringLiteral("Press to change Pen color"));
    Describe(m_PicPenColorBox, QAccessible::Graphic, QStringLiteral("Current pen colour"));
    BtnEnh4->setAccessibleName(QStringLiteral("Background colour"));
    BtnEnh4->setAccessibleDescription(QStringLiteral("Press to change Background color"));
    Describe(m_PicBGrColorBox, QAccessible::Graphic, QStringLiteral("Current background colour"));
    HScroll2->setAccessibleName(QStringLiteral("Radius of the first circle"));
    HScroll3->setAccessibleName(QStringLiteral("Radius of the second circle"));
    HScroll4->setAccessibleName(QStringLiteral("Inner offset"));
    HScroll1->setAccessibleName(QStringLiteral("Graphic level"));
    for (PictureBox* box : Frame7->findChildren<PictureBox*>())
        Describe(box, QAccessible::ProgressBar, QStringLiteral("Drawing progress"));
    Describe(PicBox, QAccessible::Canvas, QStringLiteral("Canvas"));

    NameMenus(menuBar()->actions());
    NameMenus(Toolbar1->actions());
    mnurefresh->setAccessibleName(QStringLiteral("Canvas menu"));
}

void frmMain::SetKeyboardOrder()
{
    // The bars take the focus from the keyboard only, so a click on them leaves it where it was.
    for (QScrollBar* bar : {HScroll1, HScroll2, HScroll3, HScroll4})
        bar->setFocusPolicy(Qt::TabFocus);
    // Down the left band, then the bottom bands from the top.
    QWidget* const order[]
        = {cmdStart, cmdClear, BtnEnh2, Text1, BtnEnh1, BtnEnh3, BtnEnh4, HScroll1, HScroll2, HScroll3, HScroll4};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    auto* shortcutsFirst = new MenuShortcutsFirst(menuBar(), this);
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(shortcutsFirst);
    }
}
