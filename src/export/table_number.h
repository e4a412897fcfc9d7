// Numbers of the channel table, in the general form (as AppendGeneral writes them) but faster for
// the values telemetry holds most: whole numbers and multiples of 1/256 (the temperatures) are
// written exactly from integers; every other value goes through AppendGeneral.
#pragma once

#include <string>

namespace okris {

void AppendTableNumber(std::string& out, double value, char separator);

}  // namespace okris
