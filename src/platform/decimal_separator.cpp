/*
 * Reduces Qt's decimal point to one printable ASCII byte, falling back to '.' for anything longer
 * or outside 0x21 to 0x7E.
 */
#include "platform/decimal_separator.h"

#include <QLocale>
#include <QString>

namespace okris {

char DecimalSeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (point.size() == 1 && point[0].unicode() > 0x20 && point[0].unicode() < 0x7F)
        return static_cast<char>(point[0].unicode());
    return '.';
}

char SystemDecimalSeparator() {
    return DecimalSeparatorOf(QLocale::system());
}

}  // namespace okris
