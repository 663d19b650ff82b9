// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "dialogs/UnitFields.h"

#include "platform/OleColor.h"
#include "dialogs/FieldLimits.h"
#include "dialogs/MeasurementUnits.h"
#include "platform/BackColor.h"
#include "platform/KeyPressFilter.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>

namespace UnitFields {

namespace {
// Design client size of both dialogs, twips.
constexpr int kClientWidth = 4575;
constexpr int kClientHeight = 2190;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

void Refuse(QLineEdit* field)
{
    field->setFocus(Qt::OtherFocusReason);
    ShowWrongFormat();
}
} // namespace

void SetUpDialog(QDialog* dialog, const QString& caption)
{
    dialog->setWindowTitle(caption);
    SetBackColor(dialog, kBandColor);
    dialog->setFixedSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(kClientHeight));
    // Placed explicitly, so the dialog does not centre itself over its owner.
    const QWidget* owner = dialog->parentWidget();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect centred(QPoint(), dialog->size());
        centred.moveCenter(screen->availableGeometry().center());
        dialog->move(centred.topLeft());
    }
}

void FillUnitList(QComboBox* combo)
{
    // Adding the first entry would select it; the list starts with no selection.
    const QSignalBlocker quiet(combo);
    for (const MeasurementUnits::UnitEntry& entry : MeasurementUnits::UnitList())
        combo->addItem(QString::fromLatin1(entry.text), QVariant(int{entry.mode}));
    combo->setCurrentIndex(-1);
}

int16_t SelectedUnit(const QComboBox* combo)
{
    const QVariant data = combo->currentData();
    return data.isValid() ? static_cast<int16_t>(data.toInt()) : MeasurementUnits::kPixels;
}

void SelectUnitQuietly(QComboBox* combo, int16_t mode)
{
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findData(QVariant(int{mode})));
}

namespace {
// Selects the whole text when the field takes the focus from the keyboard or as its window
// opens, so that typing replaces the number; a click still places the cursor.
class SelectOnFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            static_cast<QLineEdit*>(watched)->selectAll();
        return false;
    }
};
} // namespace

void MakeMeasurementField(QLineEdit* edit, std::function<void(int& keyAscii)> keyPress)
{
    new KeyPressFilter(edit, kMaxTypedLength, std::move(keyPress));
    edit->installEventFilter(new SelectOnFocus(edit));
}

void MeasurementKeyPress(int& keyAscii)
{
    // Enter and Escape insert nothing either way; passed on, they reach OK and Cancel.
    if (keyAscii == kEnter || keyAscii == kEscape)
        return;
    if (!MeasurementUnits::AcceptMeasurementKey(keyAscii))
        keyAscii = 0;
}

bool LoadSize(QComboBox* list, QLineEdit* first, QLineEdit* second, int16_t& current, int16_t index)
{
    using MeasurementUnits::Axis;
    QString firstText = first->text();
    QString secondText = second->text();
    // Both fields or neither: a half-converted pair would mix two units.
    QLineEdit* unreadable = nullptr;
    if (!FieldLimits::Reexpress(firstText, current, index, Axis::Horizontal))
        unreadable = first;
    else if (!FieldLimits::Reexpress(secondText, current, index, Axis::Vertical))
        unreadable = second;
    if (unreadable) {
        // The list keeps naming the unit the fields are in.
        SelectUnitQuietly(list, current);
        Refuse(unreadable);
        return false;
    }
    first->setText(firstText);
    second->setText(secondText);
    current = index;
    return true;
}

bool ReadFields(QLineEdit* first, QLineEdit* second, float& firstValue, float& secondValue)
{
    if (!FieldLimits::ReadField(first->text(), firstValue)) {
        Refuse(first);
        return false;
    }
    if (!FieldLimits::ReadField(second->text(), secondValue)) {
        Refuse(second);
        return false;
    }
    return true;
}

void ShowWrongFormat()
{
    MessageBox::Show(QStringLiteral("Wrong format!"),
                     MessageBox::kOkOnly | MessageBox::kCritical | MessageBox::kSystemModal,
                     MessageBox::ApplicationTitle());
}

} // namespace UnitFields
