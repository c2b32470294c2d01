#include "controls/GroupedNumber.h"

#include <QLocale>

QString groupedNumber(std::int64_t value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(value));
}
