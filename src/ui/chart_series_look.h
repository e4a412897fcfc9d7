// How the series of one channel tell their satellites apart within the channel's hue: OKRIS-A in
// the hue itself with a solid line, OKRIS-B darker and dashed, other callsigns lighter and dotted.
#pragma once

#include <QColor>
#include <optional>

#include "model/record_satellite.h"

namespace okris {

struct SeriesLook {
    QColor colour;
    Qt::PenStyle line = Qt::SolidLine;
};

inline SeriesLook LookOf(const QColor& hue, std::optional<RecordSatellite> satellite) {
    if (!satellite) return {hue, Qt::SolidLine};
    switch (*satellite) {
        case RecordSatellite::OkrisA:
            return {hue, Qt::SolidLine};
        case RecordSatellite::OkrisB:
            return {hue.darker(160), Qt::DashLine};
        case RecordSatellite::Others:
            break;
    }
    return {hue.lighter(140), Qt::DotLine};
}

}  // namespace okris
