// The decimal separator the core writes numbers with, taken from Qt's locale data so that the
// window and okris-cli agree on every machine, whatever locales it has installed.
#pragma once

class QLocale;

namespace okris {

// The locale's decimal separator when it is one printable ASCII character (the core's texts are
// one byte per character); '.' otherwise.
char DecimalSeparatorOf(const QLocale& locale);

// The same for QLocale::system(): on Unix the locale named by LC_ALL, else LC_NUMERIC, else LANG.
char SystemDecimalSeparator();

}  // namespace okris
