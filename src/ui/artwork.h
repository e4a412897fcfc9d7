// The program icon and the About box picture, drawn in code (no image files to ship).
#pragma once

#include <QIcon>
#include <QImage>

namespace okris {

QIcon ProgramIcon();
// A greyscale picture of a cubesat above the Earth's limb, 300 x 239 pixels.
QImage SatellitePicture();

}  // namespace okris
