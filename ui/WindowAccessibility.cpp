/*
 * Gives Qt's accessibility layer a factory that describes a chart with the Chart role and the main
 * form with the Window role.
 */
#include "WindowAccessibility.h"

#include "TChart.h"
#include "Unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface *windowOrChartAccessible(const QString &, QObject *object)
{
    if (auto *chart = qobject_cast<TChart *>(object))
        return new QAccessibleWidget(chart, QAccessible::Chart);
    if (auto *form = dynamic_cast<TForm1 *>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void installWindowAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowOrChartAccessible);
        return true;
    }();
    (void)installed;
}
