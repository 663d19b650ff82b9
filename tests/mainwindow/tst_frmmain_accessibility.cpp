// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "MainWindowFixture.h"

#include "canvas/PictureBox.h"
#include "mainwindow/ColorButton.h"
#include "mainwindow/LeftBand.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Every node of the accessible tree below the window, with the path that leads to it.
struct Node {
    // Not owned: Qt's accessibility cache holds the interface and drops it with its widget, so a
    // node is good only while the window lives.
    QAccessibleInterface* iface;
    QString path;
};

// Walks the tree depth first and appends a parent before its children. The path is built from
// class names on the way down; it starts empty, so each one begins with a slash, and a failure can
// say where in the window a node sits.
void Collect(QAccessibleInterface* iface, const QString& path, QList<Node>& nodes)
{
    // A missing interface ends this branch only; its siblings are still visited.
    if (!iface)
        return;
    const QString here = path + QLatin1Char('/') + QString::fromLatin1(iface->object()->metaObject()->className());
    nodes << Node{iface, here};
    for (int i = 0; i < iface->childCount(); ++i)
        Collect(iface->child(i), here, nodes);
}

// Turns the name in a data row into the widget. Rows have to carry names because the _data
// functions run before a window exists to point into. An unknown name gives null, which callers
// test.
QWidget* Control(frmMain& f, const QString& name)
{
    const std::pair<const char*, QWidget*> controls[] = {
        {"cmdStart", f.cmdStart}, {"cmdClear", f.cmdClear}, {"BtnEnh2", f.BtnEnh2},   {"Text1", f.Text1},
        {"BtnEnh1", f.BtnEnh1},   {"BtnEnh3", f.BtnEnh3},   {"BtnEnh4", f.BtnEnh4},   {"HScroll1", f.HScroll1},
        {"HScroll2", f.HScroll2}, {"HScroll3", f.HScroll3}, {"HScroll4", f.HScroll4}, {"Pic", f.PicBox},
    };
    for (const auto& [n, w] : controls)
        if (name == QLatin1String(n))
            return w;
    return nullptr;
}

// The way back from Control(), so that a failed comparison prints which control had the focus
// instead of an address.
QString ControlName(frmMain& f, const QWidget* w)
{
    for (const char* n : {"cmdStart", "cmdClear", "BtnEnh2", "Text1", "BtnEnh1", "BtnEnh3", "BtnEnh4", "HScroll1",
                          "HScroll2", "HScroll3", "HScroll4"})
        if (Control(f, QString::fromLatin1(n)) == w)
            return QString::fromLatin1(n);
    // The canvas is left out of the list above, so it and any other widget outside the list report
    // their class name; null, as when nothing has the focus, reads "nothing".
    return w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("nothing");
}

// The order matters: tabOrder() expects Tab to visit the controls in just this sequence. The other
// data functions only take one set of rows per entry, so a control added here is covered by them
// too.
const QStringList kFocusable
    = {QStringLiteral("cmdStart"), QStringLiteral("cmdClear"), QStringLiteral("BtnEnh2"), QStringLiteral("Text1"),
       QStringLiteral("BtnEnh1"),  QStringLiteral("BtnEnh3"),  QStringLiteral("BtnEnh4"), QStringLiteral("HScroll1"),
       QStringLiteral("HScroll2"), QStringLiteral("HScroll3"), QStringLiteral("HScroll4")};

// Takes every shortcut key for itself, as a text box does with its own editing keys on
// some desktops (Ctrl+U deletes the line there).
class GreedyControl : public QObject
{
public:
    using QObject::QObject;

protected:
    // Qt offers a shortcut key to the focused control as ShortcutOverride before it looks for a
    // matching action. Accepting that offer claims the key as ordinary input, and the shortcut
    // would not fire by Qt's own rules. Returning false lets the event go on to the control.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return false;
    }
};

} // namespace

// Drives a real main window through the accessible tree and the keyboard. Tests with a _data
// function run once per row, and each run gets its window from the fixture, by way of
// StartWithFocus() when keys are to be sent. Key presses go to whatever has the focus, so the
// window must be active first.
class TestMainWindowAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { mdlConst::PrepareApplication(); }
    // Qt Test calls this after every row, failed ones included, so no window or recorded dialog is
    // meant to carry over to the next.
    void cleanup() { fixture.TearDown(); }
    void everyNodeIsNamed();
    void controlNames_data();
    void controlNames();
    void tabOrder();
    void shortcutsWithFocusAnywhere_data();
    void shortcutsWithFocusAnywhere();
    void disabledShortcutLeavesTheTextAlone_data();
    void disabledShortcutLeavesTheTextAlone();
    void accessKeysWithFocusAnywhere_data();
    void accessKeysWithFocusAnywhere();
    void barKeysMoveTheValueAsTheThumb_data();
    void barKeysMoveTheValueAsTheThumb();
    void commonHistoryKeys_data();
    void commonHistoryKeys();

private:
    // A started main window, active, with the focus in the named control.
    frmMain& StartWithFocus(const QString& control);

    MainWindowFixture fixture;
};

// Both checks sit in lambdas because QVERIFY and QCOMPARE expand to a plain return, which does not
// compile in a function that returns a reference. A failure is therefore recorded, but this
// function goes on and still hands back the window.
frmMain& TestMainWindowAccessibility::StartWithFocus(const QString& control)
{
    frmMain& f = fixture.StartUp();
    f.activateWindow();
    // Without an active window focusWidget() may be null, and the tests would send their keys
    // nowhere.
    [&] { QVERIFY(QTest::qWaitForWindowActive(&f)); }();
    if (QWidget* w = Control(f, control)) {
        // The reason is part of the set-up: a line edit focused by Tab selects its whole text, as
        // it would for a keyboard user.
        w->setFocus(Qt::TabFocusReason);
        // A hidden or disabled control does not take the focus; this stops such a row from passing
        // on some other control.
        [&] { QCOMPARE(ControlName(f, QApplication::focusWidget()), control); }();
    }
    return f;
}

// Gathers every unnamed node before failing, so one run lists them all. The role counts then guard
// against a control dropping out of the tree, which the name check alone would not notice. Client
// is the role Qt gives a plain widget by default, so one more of them means a container was left
// without a role of its own.
void TestMainWindowAccessibility::everyNodeIsNamed()
{
    frmMain& f = fixture.StartUp();
    QList<Node> nodes;
    Collect(QAccessible::queryAccessibleInterface(&f), QString(), nodes);
    QStringList unnamed;
    QMap<QAccessible::Role, int> roles;
    for (const Node& n : nodes) {
        ++roles[n.iface->role()];
        // Separators are lines; everything else says what it is.
        if (n.iface->role() != QAccessible::Separator && n.iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << n.path + QStringLiteral(" role ") + QString::number(n.iface->role());
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    // The kinds of control that must be there, all of them named.
    QCOMPARE(roles.value(QAccessible::ScrollBar), 4);
    // The pen width, and the fields in which the four bars' values are typed.
    QCOMPARE(roles.value(QAccessible::EditableText), 5);
    QCOMPARE(roles.value(QAccessible::Canvas), 1);
    QCOMPARE(roles.value(QAccessible::ProgressBar), 1);
    // A lower bound, unlike the exact counts around it: further buttons are allowed, fewer than 15
    // are not.
    QVERIFY(roles.value(QAccessible::Button) >= 6 + 9); // six on the form, nine on the toolbar
    // Filler containers have real roles.
    QCOMPARE(roles.value(QAccessible::Client), 1);
}

// The name is what a screen reader speaks, the caption what the window shows. For "<" they differ
// on purpose: the button still reads "<" while its name says what pressing it does. The caption is
// compared for push buttons and line edits only; for a widget of neither kind the empty string is
// just a filler.
void TestMainWindowAccessibility::controlNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Start") << "cmdStart"
                           << "Start"
                           << "Start";
    QTest::newRow("Clear") << "cmdClear"
                           << "Clear"
                           << "Clear";
    // The caption here is the text of the box at start, so this row also fixes the initial pen
    // width at 1.
    QTest::newRow("pen width box") << "Text1"
                                   << "Pen width"
                                   << "1";
    QTest::newRow("<") << "BtnEnh2"
                       << "Decrease pen width"
                       << "<";
    QTest::newRow(">") << "BtnEnh1"
                       << "Increase pen width"
                       << ">";
    QTest::newRow("pen colour button") << "BtnEnh3"
                                       << "Pen colour"
                                       << "";
    QTest::newRow("background colour button") << "BtnEnh4"
                                              << "Background colour"
                                              << "";
    QTest::newRow("graphic level") << "HScroll1"
                                   << "Graphic level"
                                   << "";
    QTest::newRow("first radius") << "HScroll2"
                                  << "Radius of the first circle"
                                  << "";
    QTest::newRow("second radius") << "HScroll3"
                                   << "Radius of the second circle"
                                   << "";
    QTest::newRow("offset") << "HScroll4"
                            << "Inner offset"
                            << "";
    QTest::newRow("canvas") << "Pic"
                            << "Canvas"
                            << "";
}

void TestMainWindowAccessibility::controlNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    frmMain& f = fixture.StartUp();
    QWidget* w = Control(f, control);
    QVERIFY(w);
    QCOMPARE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), name);
    // The name is extra: what the window shows stays as designed.
    if (auto* button = qobject_cast<QPushButton*>(w))
        QCOMPARE(button->text(), caption);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        QCOMPARE(edit->text(), caption);
}

// Sends eleven Tabs, one per entry, each to the control that has the focus by then. The first
// leads from cmdStart to cmdClear and the eleventh back to cmdStart, hence the expected list:
// kFocusable without its head, then cmdStart. A stray tab stop would show up in it under its class
// name. Backtab from cmdStart must then wrap round to the last bar.
void TestMainWindowAccessibility::tabOrder()
{
    frmMain& f = StartWithFocus(QStringLiteral("cmdStart"));
    QStringList forward;
    for (int i = 0; i < kFocusable.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << ControlName(f, QApplication::focusWidget());
    }
    QCOMPARE(forward, kFocusable.mid(1) + QStringList{QStringLiteral("cmdStart")});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(ControlName(f, QApplication::focusWidget()), QStringLiteral("HScroll4"));
}

// Eleven controls times eight shortcuts give 88 rows. Qt's letter keys have the values of the
// capital letters, so char(key) prints as in "Ctrl+N in cmdStart".
void TestMainWindowAccessibility::shortcutsWithFocusAnywhere_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("item");
    const std::pair<Qt::Key, const char*> shortcuts[] = {
        {Qt::Key_N, "New"},  {Qt::Key_L, "Load"}, {Qt::Key_S, "Save"}, {Qt::Key_P, "Print"},
        {Qt::Key_Q, "Exit"}, {Qt::Key_U, "Undo"}, {Qt::Key_R, "Redo"}, {Qt::Key_H, "About"},
    };
    for (const QString& focus : kFocusable)
        for (const auto& [key, item] : shortcuts)
            QTest::addRow("Ctrl+%c in %s", char(key), qPrintable(focus))
                << focus << int(key) << QString::fromLatin1(item);
}

// Finds the action by its key, checks that it is the expected menu item, then presses the key in a
// control that claims it. The action must fire all the same, and exactly once.
void TestMainWindowAccessibility::shortcutsWithFocusAnywhere()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, item);
    frmMain& f = StartWithFocus(focus);
    // A disabled action ignores its shortcut, so the Undo and Redo rows need both enabled although
    // nothing has been drawn.
    f.EnUndo(true);
    f.EnRedo(true);
    QAction* action = nullptr;
    for (QAction* a : f.findChildren<QAction*>())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key(key)))
            action = a;
    QVERIFY(action);
    // The text carries the menu's access key mark; without the ampersand "&New" compares equal to
    // "New".
    QCOMPARE(action->text().remove(QLatin1Char('&')), item);
    QSignalSpy triggered(action, &QAction::triggered);
    // Taken before the key press, because the action may move the focus. The filter is a child of
    // this control and is deleted with it.
    QWidget* control = QApplication::focusWidget();
    control->installEventFilter(new GreedyControl(control));
    QTest::keyClick(control, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
}

void TestMainWindowAccessibility::disabledShortcutLeavesTheTextAlone_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+U") << int(Qt::Key_U);
    QTest::newRow("Ctrl+R") << int(Qt::Key_R);
}

// The counterpart of the test above: here nothing enables Undo or Redo. A shortcut whose action is
// disabled does not match, so Qt passes the key on to the text box, whose own binding could then
// delete the line. The "5" must survive and neither action may fire.
void TestMainWindowAccessibility::disabledShortcutLeavesTheTextAlone()
{
    QFETCH(int, key);
    frmMain& f = StartWithFocus(QStringLiteral("Text1"));
    f.Text1->setText(QStringLiteral("5"));
    QSignalSpy undo(f.mnuEditUndo, &QAction::triggered);
    QSignalSpy redo(f.mnuEditRedo, &QAction::triggered);
    QTest::keyClick(f.Text1, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(f.Text1->text(), QStringLiteral("5"));
    QCOMPARE(undo.count() + redo.count(), 0);
}

// Two menus for each of the eleven controls, 22 rows. The dialog column holds the name the fixture
// records for the modal that opens.
void TestMainWindowAccessibility::accessKeysWithFocusAnywhere_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("menuKey");
    QTest::addColumn<int>("itemKey");
    QTest::addColumn<QString>("dialog");
    for (const QString& focus : kFocusable) {
        QTest::addRow("Alt+T Z in %s", qPrintable(focus)) << focus << int(Qt::Key_T) << int(Qt::Key_Z) << "frmResize";
        QTest::addRow("Alt+H A in %s", qPrintable(focus)) << focus << int(Qt::Key_H) << int(Qt::Key_A) << "frmAbout";
    }
}

void TestMainWindowAccessibility::accessKeysWithFocusAnywhere()
{
    QFETCH(QString, focus);
    QFETCH(int, menuKey);
    QFETCH(int, itemKey);
    QFETCH(QString, dialog);
    frmMain& f = StartWithFocus(focus);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(menuKey), Qt::AltModifier);
    // The open menu is a popup with its own key handling, so the second key goes to it and not to
    // the focused control.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // Checked first because the next line dereferences it. That line then makes sure the popup
    // belongs to the menu bar and is not some context menu.
    QVERIFY(f.menuBar()->activeAction());
    QCOMPARE(f.menuBar()->activeAction()->menu(), menu);
    QTest::keyClick(menu, Qt::Key(itemKey));
    // Compares the whole list: exactly one modal dialog, and the right one.
    QCOMPARE(fixture.modals, QStringList{dialog});
}

// For the arrow keys step is the change in value. For Home and End only its sign counts, -1
// choosing the minimum and 1 the maximum.
void TestMainWindowAccessibility::barKeysMoveTheValueAsTheThumb_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("key");
    // From the middle of the range: the step the key takes, or the end it goes to.
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("toEnd");
    for (const char* bar : {"HScroll1", "HScroll2", "HScroll3", "HScroll4"}) {
        QTest::addRow("%s Right raises", bar) << bar << int(Qt::Key_Right) << 1 << false;
        QTest::addRow("%s Up raises", bar) << bar << int(Qt::Key_Up) << 1 << false;
        QTest::addRow("%s Left lowers", bar) << bar << int(Qt::Key_Left) << -1 << false;
        QTest::addRow("%s Down lowers", bar) << bar << int(Qt::Key_Down) << -1 << false;
        QTest::addRow("%s Home goes to the minimum", bar) << bar << int(Qt::Key_Home) << -1 << true;
        QTest::addRow("%s End goes to the maximum", bar) << bar << int(Qt::Key_End) << 1 << true;
    }
}

// The graphic level's caption runs the other way, but its bar's own value follows the
// thumb as every other bar's does.
void TestMainWindowAccessibility::barKeysMoveTheValueAsTheThumb()
{
    QFETCH(QString, bar);
    QFETCH(int, key);
    QFETCH(int, step);
    QFETCH(bool, toEnd);
    frmMain& f = StartWithFocus(bar);
    auto* scroll = qobject_cast<QScrollBar*>(Control(f, bar));
    QVERIFY(scroll);
    // Starting in the middle leaves room for a step either way and keeps the start apart from both
    // ends. On a bar from 0 to 100 it is 50: Right must give 51, Left 49, Home 0 and End 100.
    const int middle = (scroll->minimum() + scroll->maximum()) / 2;
    scroll->setValue(middle);
    QTest::keyClick(scroll, Qt::Key(key));
    const int expected = toEnd ? (step < 0 ? scroll->minimum() : scroll->maximum()) : middle + step;
    QCOMPARE(scroll->value(), expected);
}

// Keys and modifiers travel as int, a type Qt Test columns take without registration, and are cast
// back where the key is sent.
void TestMainWindowAccessibility::commonHistoryKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("item");
    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Z undoes") << int(Qt::Key_Z) << ctrl << "Undo";
    QTest::newRow("Ctrl+Shift+Z redoes") << int(Qt::Key_Z) << ctrlShift << "Redo";
    QTest::newRow("Ctrl+Y redoes") << int(Qt::Key_Y) << ctrl << "Redo";
}

// The keys users bring from other editors work beside the menus' own, which the menus
// still show.
void TestMainWindowAccessibility::commonHistoryKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, item);
    frmMain& f = StartWithFocus(QStringLiteral("cmdStart"));
    // Both are enabled in every row, so a key bound to the wrong action would fire that one and
    // leave the expected count at 0.
    f.EnUndo(true);
    f.EnRedo(true);
    QAction* action = item == QLatin1String("Undo") ? f.mnuEditUndo : f.mnuEditRedo;
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.count(), 1);
    // shortcut() returns only the first of an action's keys, the one its menu shows. An extra key
    // placed ahead of Ctrl+U or Ctrl+R would fail here.
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | (item == QLatin1String("Undo") ? Qt::Key_U : Qt::Key_R)));
}

QTEST_MAIN(TestMainWindowAccessibility)
#include "tst_frmmain_accessibility.moc"
