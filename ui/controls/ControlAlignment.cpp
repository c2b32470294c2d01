/*
 * Stores the alignment as a dynamic property, so plain Qt widgets can carry it without a subclass.
 * Realign() collects children and bounds in two parallel lists and applies the computed places by
 * index.
 */
#include "controls/ControlAlignment.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char alignProperty[] = "Align";

// Tells a widget never given an alignment from one set to alNone; Align() returns alNone for both.
bool isAligned(const QWidget *control) { return control->property(alignProperty).isValid(); }

} // namespace

void SetAlign(QWidget *control, TAlign align)
{
    control->setProperty(alignProperty, static_cast<int>(align));
}

TAlign Align(const QWidget *control)
{
    return static_cast<TAlign>(control->property(alignProperty).toInt());
}

void Realign(QWidget *container)
{
    std::vector<QWidget *> children;
    std::vector<AlignedControl> controls;
    // children() keeps the order of creation, which is the order of the design.
    for (QObject *object : container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child == nullptr || child->isWindow() || !isAligned(child))
            continue;
        children.push_back(child);
        controls.push_back({Align(child), child->geometry()});
    }
    const std::vector<QRect> places = AlignControls(container->contentsRect(), controls);
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->setGeometry(places[i]);
        // This comes after setGeometry(), because the child's contents rectangle depends on its
        // new size.
        Realign(children[i]);
    }
}

void SetWidth(QWidget *control, int width)
{
    // The width is set first, since Realign() starts from the current geometry.
    control->resize(width, control->height());
    if (QWidget *parent = control->parentWidget(); parent != nullptr && !control->isWindow())
        Realign(parent);
}
