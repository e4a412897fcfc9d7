#include "ui/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <cstdint>

namespace okris {
namespace {

// A solar panel: a dark rectangle with a cell grid.
void DrawPanel(QPainter& p, const QRectF& r, const QColor& cells, const QColor& grid, int columns,
               int rows) {
    p.setPen(Qt::NoPen);
    p.setBrush(cells);
    p.drawRect(r);
    p.setPen(QPen(grid, 0));
    for (int c = 1; c < columns; ++c) {
        const qreal x = r.left() + r.width() * c / columns;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    for (int row = 1; row < rows; ++row) {
        const qreal y = r.top() + r.height() * row / rows;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

QPixmap IconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 40, 90));
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
    DrawPanel(p, QRectF(2.5, 12, 9, 8), QColor(60, 110, 200), QColor(170, 200, 240), 3, 2);
    DrawPanel(p, QRectF(20.5, 12, 9, 8), QColor(60, 110, 200), QColor(170, 200, 240), 3, 2);
    p.setPen(QPen(QColor(200, 200, 200), 1.2));
    p.drawLine(QPointF(16, 10), QPointF(16, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 225, 225));
    p.drawRect(QRectF(12, 10.5, 8, 11));
    p.setBrush(QColor(255, 200, 60));
    p.drawEllipse(QPointF(16, 4), 1.6, 1.6);
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(IconPixmap(size));
    return icon;
}

QImage SatellitePicture() {
    QImage image(300, 239, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient space(0, 0, 0, 239);
    space.setColorAt(0, QColor(8, 8, 8));
    space.setColorAt(1, QColor(40, 40, 40));
    p.fillRect(image.rect(), space);

    // Stars from a fixed sequence, so the picture is the same on every run.
    std::uint32_t seed = 2018;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int k = 0; k < 70; ++k) {
        const int grey = 120 + next(135);
        p.setPen(QPen(QColor(grey, grey, grey), next(3) == 0 ? 1.6 : 0.8));
        p.drawPoint(QPointF(next(300), next(170)));
    }

    // The Earth's limb with a thin bright atmosphere.
    QRadialGradient earth(QPointF(150, 620), 480);
    earth.setColorAt(0.0, QColor(150, 150, 150));
    earth.setColorAt(0.93, QColor(95, 95, 95));
    earth.setColorAt(1.0, QColor(60, 60, 60));
    p.setPen(QPen(QColor(205, 205, 205), 2.5));
    p.setBrush(earth);
    p.drawEllipse(QPointF(150, 640), 470, 470);

    // The cubesat: a 1U body seen from a corner, with two unfolded panels.
    p.translate(150, 92);
    p.rotate(-12);
    DrawPanel(p, QRectF(-118, -16, 78, 34), QColor(55, 55, 55), QColor(130, 130, 130), 4, 2);
    DrawPanel(p, QRectF(40, -16, 78, 34), QColor(55, 55, 55), QColor(130, 130, 130), 4, 2);
    p.setPen(QPen(QColor(160, 160, 160), 1.5));
    p.drawLine(QPointF(-40, 1), QPointF(-30, 1));
    p.drawLine(QPointF(30, 1), QPointF(40, 1));
    QPainterPath top;
    top.moveTo(-30, -30);
    top.lineTo(0, -44);
    top.lineTo(30, -30);
    top.lineTo(0, -16);
    top.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(215, 215, 215));
    p.drawPath(top);
    p.setBrush(QColor(175, 175, 175));
    p.drawPolygon(
        QPolygonF({QPointF(-30, -30), QPointF(0, -16), QPointF(0, 34), QPointF(-30, 20)}));
    p.setBrush(QColor(135, 135, 135));
    p.drawPolygon(QPolygonF({QPointF(30, -30), QPointF(0, -16), QPointF(0, 34), QPointF(30, 20)}));
    p.setPen(QPen(QColor(200, 200, 200), 1.2));
    p.drawLine(QPointF(0, -44), QPointF(0, -70));
    p.drawLine(QPointF(-8, 27), QPointF(-30, 58));
    p.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace okris
