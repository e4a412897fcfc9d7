/*
 * Draws the program's pictures in code with QPainter. The icon is described once as an ordered
 * list of shapes on a 32-unit square. ProgramIconImage paints that list scaled to any pixel size,
 * ProgramIconSvg writes the same list as SVG elements, and ProgramIcon gathers painted sizes from
 * 16 to 64 into one QIcon. SatellitePicture paints a fixed 300 x 239 scene of stars, the Earth's
 * limb and a cubesat, then converts it to greyscale.
 */
#include "ui/artwork.h"

#include <QByteArray>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <cstdint>
#include <vector>

namespace okris {
namespace {

// A solar panel: a dark rectangle with a cell grid.
void DrawPanel(QPainter& p, const QRectF& r, const QColor& cells, const QColor& grid, int columns,
               int rows) {
    // The cells are filled with no outline, then the grid goes on top with a cosmetic pen (width
    // 0: one device pixel at any scale).
    p.setPen(Qt::NoPen);
    p.setBrush(cells);
    p.drawRect(r);
    p.setPen(QPen(grid, 0));
    for (int c = 1; c < columns; ++c) {
        // Only inner lines, c from 1 to columns - 1, since the rectangle's edges are never
        // stroked: 4 columns over a width of 78 put lines at 19.5, 39 and 58.5 from the left.
        const qreal x = r.left() + r.width() * c / columns;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    for (int row = 1; row < rows; ++row) {
        const qreal y = r.top() + r.height() * row / rows;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

// The program icon on a 32-unit square, as shapes that both the painter and the SVG text draw,
// so the icon in the window and the one in the desktop's theme are one picture.
struct IconShape {
    enum class Kind { RoundedRect, Rect, Ellipse, Line } kind;
    QRectF box;  // a line runs from its top left to its bottom right
    QColor fill;
    QColor stroke;           // invalid: none
    qreal stroke_width = 0;  // 0: one device pixel at any size
};

// The painter scales by size / 32 and the SVG uses 32 as its viewBox, so both outputs share this
// unit square.
constexpr int kIconUnits = 32;
constexpr qreal kIconCornerRadius = 6;

std::vector<IconShape> IconShapes() {
    using Kind = IconShape::Kind;
    std::vector<IconShape> shapes;
    // The background goes first: the list's order is the painting order in both outputs, so every
    // later shape lies over it.
    shapes.push_back({Kind::RoundedRect, QRectF(0.5, 0.5, 31, 31), QColor(20, 40, 90), {}});
    // Panels 9 units wide at 2.5 and 20.5 span 2.5 to 11.5 and 20.5 to 29.5, either side of the
    // body at 12 to 20.
    for (qreal left : {2.5, 20.5}) {
        // A solar panel of 3 x 2 cells.
        const QRectF panel(left, 12, 9, 8);
        const QColor grid(170, 200, 240);
        shapes.push_back({Kind::Rect, panel, QColor(60, 110, 200), {}});
        for (int c = 1; c < 3; ++c) {
            // Vertical lines at a third and two thirds of the width: with left 2.5 and width 9, at
            // x 5.5 and 8.5.
            const qreal x = panel.left() + panel.width() * c / 3;
            shapes.push_back({Kind::Line,
                              QRectF(QPointF(x, panel.top()), QPointF(x, panel.bottom())),
                              {},
                              grid});
        }
        // One horizontal line at half height, y 16, splits the panel into its two rows.
        const qreal y = panel.top() + panel.height() / 2;
        shapes.push_back(
            {Kind::Line, QRectF(QPointF(panel.left(), y), QPointF(panel.right(), y)), {}, grid});
    }
    // The antenna from y 4 to 10; its width of 1.2 units makes it grow with the icon, unlike the
    // zero-width grid lines.
    shapes.push_back(
        {Kind::Line, QRectF(QPointF(16, 4), QPointF(16, 10)), {}, QColor(200, 200, 200), 1.2});
    shapes.push_back({Kind::Rect, QRectF(12, 10.5, 8, 11), QColor(225, 225, 225), {}});
    // The box from 14.4 to 17.6 centres the ball at (16, 4), the antenna's top end.
    shapes.push_back({Kind::Ellipse, QRectF(14.4, 2.4, 3.2, 3.2), QColor(255, 200, 60), {}});
    return shapes;
}

void DrawIconShape(QPainter& p, const IconShape& shape) {
    // An invalid colour means no pen or no brush here, just as SvgPaint writes "none" or leaves
    // the stroke out.
    p.setPen(shape.stroke.isValid() ? QPen(shape.stroke, shape.stroke_width) : QPen(Qt::NoPen));
    p.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
    const QRectF& b = shape.box;
    switch (shape.kind) {
        case IconShape::Kind::RoundedRect:
            p.drawRoundedRect(b, kIconCornerRadius, kIconCornerRadius);
            break;
        case IconShape::Kind::Rect:
            p.drawRect(b);
            break;
        case IconShape::Kind::Ellipse:
            p.drawEllipse(b);
            break;
        case IconShape::Kind::Line:
            p.drawLine(b.topLeft(), b.bottomRight());
            break;
    }
}

QString SvgPaint(const IconShape& shape) {
    // The fill is written even when absent, since SVG fills a shape black unless told "none".
    QString paint = QStringLiteral(R"( fill="%1")")
                        .arg(shape.fill.isValid() ? shape.fill.name() : QStringLiteral("none"));
    if (shape.stroke.isValid()) {
        paint += QStringLiteral(R"( stroke="%1")").arg(shape.stroke.name());
        // A zero-width pen is one device pixel wide, whatever the scale.
        paint += shape.stroke_width > 0
                     ? QStringLiteral(R"( stroke-width="%1")").arg(shape.stroke_width)
                     : QStringLiteral(R"( stroke-width="1" vector-effect="non-scaling-stroke")");
    }
    return paint;
}

QString SvgElement(const IconShape& shape) {
    const QRectF& b = shape.box;
    switch (shape.kind) {
        case IconShape::Kind::RoundedRect:
        case IconShape::Kind::Rect: {
            // Plain and rounded rectangles share one SVG element; rx 0 gives square corners.
            const qreal radius = shape.kind == IconShape::Kind::RoundedRect ? kIconCornerRadius : 0;
            return QStringLiteral(R"(<rect x="%1" y="%2" width="%3" height="%4" rx="%5"%6/>)")
                .arg(b.x())
                .arg(b.y())
                .arg(b.width())
                .arg(b.height())
                .arg(radius)
                .arg(SvgPaint(shape));
        }
        case IconShape::Kind::Ellipse:
            return QStringLiteral(R"(<ellipse cx="%1" cy="%2" rx="%3" ry="%4"%5/>)")
                .arg(b.center().x())
                .arg(b.center().y())
                .arg(b.width() / 2)
                .arg(b.height() / 2)
                .arg(SvgPaint(shape));
        case IconShape::Kind::Line:
            return QStringLiteral(R"(<line x1="%1" y1="%2" x2="%3" y2="%4"%5/>)")
                .arg(b.left())
                .arg(b.top())
                .arg(b.right())
                .arg(b.bottom())
                .arg(SvgPaint(shape));
    }
    return {};
}

}  // namespace

QImage ProgramIconImage(int size) {
    // Premultiplied ARGB filled transparent, so whatever lies behind the icon shows outside its
    // rounded corners.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // One scale maps 32 units onto `size` pixels: at 16 pixels a unit is half a pixel, while the
    // zero-width grid lines stay one pixel wide.
    p.scale(qreal(size) / kIconUnits, qreal(size) / kIconUnits);
    for (const IconShape& shape : IconShapes()) DrawIconShape(p, shape);
    return image;
}

QByteArray ProgramIconSvg() {
    // QString::arg fills every %1 in the header, the width, height and viewBox, with 32.
    QString svg =
        QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%1" )"
                       R"(viewBox="0 0 %1 %1">)"
                       "\n")
            .arg(kIconUnits);
    for (const IconShape& shape : IconShapes())
        svg += QStringLiteral("  ") + SvgElement(shape) + '\n';
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

QIcon ProgramIcon() {
    QIcon icon;
    // Each size is painted at its own resolution, rather than one pixmap being scaled by QIcon.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

QImage SatellitePicture() {
    // No alpha channel is needed: the gradient fill below covers every pixel before anything else
    // is drawn.
    QImage image(300, 239, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient space(0, 0, 0, 239);
    space.setColorAt(0, QColor(8, 8, 8));
    space.setColorAt(1, QColor(40, 40, 40));
    p.fillRect(image.rect(), space);

    // Stars from a fixed sequence, so the picture is the same on every run.
    std::uint32_t seed = 2018;
    // A linear congruential step that wraps modulo 2^32 in unsigned arithmetic; the low 8 bits are
    // dropped before the remainder, which lies in 0 to range - 1.
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    // Seventy stars, grey level 120 to 254, one in three drawn 1.6 wide, placed in x 0 to 299 and
    // y 0 to 169.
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
    // The disc centred at (150, 640) with radius 470 tops out at y 170, just below the band the
    // stars are drawn in.
    p.drawEllipse(QPointF(150, 640), 470, 470);

    // The cubesat: a 1U body seen from a corner, with two unfolded panels.
    p.translate(150, 92);
    // From here on, coordinates are relative to the satellite's centre at (150, 92), tilted by 12
    // degrees.
    p.rotate(-12);
    // Panels from x -118 to -40 and 40 to 118; the two short struts join them to the body's side
    // edges at x ±30.
    DrawPanel(p, QRectF(-118, -16, 78, 34), QColor(55, 55, 55), QColor(130, 130, 130), 4, 2);
    DrawPanel(p, QRectF(40, -16, 78, 34), QColor(55, 55, 55), QColor(130, 130, 130), 4, 2);
    p.setPen(QPen(QColor(160, 160, 160), 1.5));
    p.drawLine(QPointF(-40, 1), QPointF(-30, 1));
    p.drawLine(QPointF(30, 1), QPointF(40, 1));
    // Three faces of a cube seen from a corner: the lightest top, then the left and right faces in
    // darker greys, meeting along the edge from (0, -16) to (0, 34).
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
    // Every colour drawn is already grey, so the conversion mainly stores the picture at 8 bits
    // per pixel.
    return image.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace okris
