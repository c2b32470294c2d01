/*
 * Leaves the grouping to IntToStrGrouped and only turns its result into a QString.
 */
#include "controls/GroupedNumber.h"

#include "Conversions.h"

QString groupedNumber(std::int64_t value) { return QString::fromStdString(IntToStrGrouped(value)); }
