/*
 * Paints a filled-circle label in a status light's colour, and does nothing when asked for the
 * light it already shows.
 */
#include "ui/status_light_dot.h"

#include <QColor>
#include <QPalette>

namespace okris {
namespace {

QColor LightColour(StatusLight light) {
    switch (light) {
        case StatusLight::Waiting:
            return QColor(230, 160, 0);
        case StatusLight::Ok:
            return QColor(0, 160, 0);
        case StatusLight::Trouble:
            return QColor(210, 0, 0);
        case StatusLight::Off:
            break;
    }
    // Off, and any value outside the three coloured cases, falls through to grey.
    return QColor(150, 150, 150);
}

}  // namespace

StatusLightDot::StatusLightDot(QWidget* parent)
    : QLabel(QStringLiteral("\u25cf"), parent) {}  // a filled circle

void StatusLightDot::Show(StatusLight light) {
    // shown_ starts empty, so the first call always paints, Off included.
    if (shown_ == light) return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, LightColour(light));
    setPalette(palette);
    setProperty("light", static_cast<int>(light));
    shown_ = light;
}

}  // namespace okris
