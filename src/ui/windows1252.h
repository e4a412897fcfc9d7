// The core keeps its texts as Windows-1252 bytes; widgets want QString.
#pragma once

#include <QString>

#include <string_view>

namespace okris {

QString FromWindows1252(std::string_view bytes);

}  // namespace okris
