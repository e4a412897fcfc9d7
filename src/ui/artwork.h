// The program icon and the About box picture, drawn in code (no image files to ship).
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

namespace okris {

QIcon ProgramIcon();
// The same icon at `size` pixels square, and as SVG text for the desktop's icon theme.
QImage ProgramIconImage(int size);
QByteArray ProgramIconSvg();
// A greyscale picture of a cubesat above the Earth's limb, 300 x 239 pixels.
QImage SatellitePicture();

}  // namespace okris
