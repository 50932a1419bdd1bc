/*
 * Supplies Qt with accessibility interfaces for the painted controls. install registers
 * controlFactory once; Qt then calls it with a class name and an object, and it answers with an
 * interface for the three control classes and null for others. The slider's interface keeps no
 * value of its own: reads, steps and edits go straight to the ValueSlider.
 */
#include "app/look/ControlAccessibility.h"

#include "app/look/Keycap.h"
#include "app/look/SectionLabel.h"
#include "app/look/ValueSlider.h"

#include <QAccessibleWidget>

#include <mutex>

namespace moravel {

namespace {

// The slider as one adjustable element: its label, its value as a percentage, and the
// increase and decrease actions of 0.05.
class ValueSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ValueSliderAccessible(ValueSlider *slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return ValueSlider::accessibleValueText(slider()->value());
        if (kind == QAccessible::Name)
            return slider()->label();
        return QAccessibleWidget::text(kind);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is a second base class, so its address differs from this object's.
        // The cast adjusts the pointer before it becomes void; without this branch the slider's
        // value would not be offered through the interface.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }

    void doAction(const QString &name) override
    {
        if (name == increaseAction())
            slider()->stepUp();
        else if (name == decreaseAction())
            slider()->stepDown();
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant &value) override
    {
        // A value that does not convert to a number leaves the slider as it is.
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            slider()->editValue(number);
    }
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return ValueSlider::accessibilityStep; }

private:
    // The static cast holds because the constructor accepts nothing but a ValueSlider.
    ValueSlider *slider() const { return static_cast<ValueSlider *>(widget()); }
};

QAccessibleInterface *controlFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // The names come from the meta objects because className includes the namespace; a bare
    // "ValueSlider" would not match.
    if (className == QLatin1String(ValueSlider::staticMetaObject.className()))
        return new ValueSliderAccessible(static_cast<ValueSlider *>(widget));
    if (className == QLatin1String(Keycap::staticMetaObject.className())
        || className == QLatin1String(SectionLabel::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    // Null means this factory has no answer, which leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

namespace ControlAccessibility {

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(controlFactory); });
}

} // namespace ControlAccessibility

} // namespace moravel
