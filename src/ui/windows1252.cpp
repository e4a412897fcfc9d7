/*
 * Converts Windows-1252 bytes to a QString, one character per byte.
 */
#include "ui/windows1252.h"

#include "model/windows1252_utf8.h"

namespace okris {

QString FromWindows1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kWindows1252HighCodes[b - 0x80] : char16_t{b});
    }
    return text;
}

}  // namespace okris
