#include "main/WindowAccessibility.h"

#include "TChart.h"
#include "controls/AccessibleLineEdit.h"
#include "controls/Panel.h"
#include "main/ResultAnnouncement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1String>
#include <QLineEdit>
#include <QWidget>

namespace {

QAccessibleInterface *windowAccessible(const QString &className, QObject *object)
{
    if (auto *chart = qobject_cast<TChart *>(object))
        return new QAccessibleWidget(chart, QAccessible::Chart);
    // A pane, which screen readers walk into, not a frame they take for a window of its own.
    if (auto *panel = dynamic_cast<TPanel *>(object))
        return new QAccessibleWidget(panel, QAccessible::Pane);
    // Windows, each a frame named by its title, which a screen reader's title command reads.
    // The main window, by the name the design gives it.
    if (object->isWidgetType() && object->objectName() == QLatin1String("Form1"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    // The windows of our own are plain widgets at the top: Qt would make them fillers. Asked
    // with the name QWidget, Qt's own classes (dialogs, menus) have been asked for already.
    if (className == QLatin1String("QWidget"))
        if (auto *window = qobject_cast<QWidget *>(object); window != nullptr && window->isWindow())
            return new QAccessibleWidget(window, QAccessible::Window);
    if (auto *announcement = dynamic_cast<ResultAnnouncement *>(object))
        return new AccessibleAnnouncement(announcement);
    // Every line edit the program shows, the design's and those of Qt's dialogs alike.
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return new AccessibleLineEdit(edit);
    return nullptr;
}

} // namespace

void installWindowAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    (void)installed;
}
