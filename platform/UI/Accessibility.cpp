#include "UI/Accessibility.h"

#include "UI/Control.h"
#include "UI/ViewWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vorn::ui {

namespace {

QAccessible::Role roleFor(const View& v) {
    std::uint64_t t = v.accessibilityTraits();
    if (t & AccessibilityTrait::Header) return QAccessible::Heading;
    if (t & AccessibilityTrait::Button) return QAccessible::Button;
    if (t & AccessibilityTrait::Adjustable) return QAccessible::Slider;
    if (t & AccessibilityTrait::Image) return QAccessible::Graphic;
    if (t & AccessibilityTrait::StaticText) return QAccessible::StaticText;
    if (v.isTextInput()) return QAccessible::EditableText;
    return v.isAccessibilityElement() ? QAccessible::StaticText : QAccessible::Client;
}

class ViewAccessible : public QAccessibleWidget {
public:
    explicit ViewAccessible(ViewWidget* w) : QAccessibleWidget(w, w->view() ? roleFor(*w->view()) : QAccessible::Client) {}

    View* view() const { return static_cast<ViewWidget*>(widget())->view(); }

    QString text(QAccessible::Text t) const override {
        View* v = view();
        if (!v) return {};
        switch (t) {
        case QAccessible::Name: return QString::fromStdString(v->accessibilityLabel());
        case QAccessible::Description: return QString::fromStdString(v->accessibilityHint());
        case QAccessible::Value: return QString::fromStdString(v->accessibilityValue());
        default: return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (View* v = view()) {
            std::uint64_t t = v->accessibilityTraits();
            if (t & AccessibilityTrait::NotEnabled) s.disabled = true;
            if (t & AccessibilityTrait::Selected) s.selected = true;
            if (t & AccessibilityTrait::UpdatesFrequently) s.animated = true;
        }
        return s;
    }

    // The element order a view asks for, else its subviews in order.
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        auto kids = children();
        if (index < 0 || index >= int(kids.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(kids[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto kids = children();
        for (int i = 0; i < int(kids.size()); ++i)
            if (child && child->object() == kids[std::size_t(i)]) return i;
        return -1;
    }

    QStringList actionNames() const override {
        QStringList names;
        View* v = view();
        if (!v) return names;
        if (v->isControl() || dynamic_cast<const Control*>(v)) names << pressAction();
        for (auto& a : v->accessibilityCustomActions()) names << QString::fromStdString(a.name);
        return names;
    }
    void doAction(const QString& name) override {
        View* v = view();
        if (!v) return;
        auto keep = v->shared_from_this();
        if (name == pressAction()) {
            v->accessibilityActivate();
            return;
        }
        for (auto& a : v->accessibilityCustomActions())
            if (QString::fromStdString(a.name) == name && a.handler) {
                a.handler();
                return;
            }
    }

private:
    std::vector<QObject*> children() const {
        std::vector<QObject*> out;
        View* v = view();
        if (!v) return out;
        for (auto& e : v->accessibilityElements())
            if (!e->isHidden()) out.push_back(e->widget());
        return out;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* w = dynamic_cast<ViewWidget*>(object)) return new ViewAccessible(w);  // owned by Qt's cache
    return nullptr;
}

}  // namespace

void Accessibility::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

}  // namespace vorn::ui
