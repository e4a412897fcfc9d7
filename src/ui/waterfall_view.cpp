/*
 * Draws a waterfall as a QCustomPlot colour map, with frequency bins across and rows of time down.
 * Show copies every row of a Waterfall into the map's cells, but first resizes the map when bin
 * count, row count, bin width or row time changed, and skips the copy when nothing moved.
 * ShowMarks replaces the plot's items with the modem's tone lines and band rectangles. Clear
 * blanks the cells and makes the next Show copy again.
 */
#include "ui/waterfall_view.h"

#include <qcustomplot.h>

#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "signal_monitor/modem_marks.h"
#include "signal_monitor/waterfall.h"
#include "signal_monitor/waterfall_colours.h"

namespace okris {
namespace {

// The gradient draws NaN cells transparent, so rows not yet filled show the black axis background.
constexpr double kNoRow = std::numeric_limits<double>::quiet_NaN();
const QColor kMarkColour(255, 255, 255);

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

WaterfallView::WaterfallView(QWidget* parent) : QWidget(parent), plot_(new QCustomPlot(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot_);
    plot_->setObjectName(QStringLiteral("waterfall"));
    plot_->setMinimumSize(200, 120);

    QFont plain = font();
    plain.setPointSizeF(8.25);
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
        axis->setTickLabelFont(plain);
        axis->setLabelFont(plain);
    }
    plot_->xAxis->setLabel(QStringLiteral("Hz"));
    plot_->yAxis->setLabel(QStringLiteral("s"));

    map_ = new QCPColorMap(plot_->xAxis, plot_->yAxis);
    map_->setObjectName(QStringLiteral("waterfallColours"));
    map_->setInterpolate(false);
    map_->setTightBoundary(false);
    QCPColorGradient gradient(QCPColorGradient::gpThermal);
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    map_->setGradient(gradient);
    plot_->axisRect()->setBackground(QBrush(QColor(0, 0, 0)));
}

void WaterfallView::SetLayout(const Layout& layout) {
    layout_ = layout;
    // Cell centres run from bin 0 at 0 Hz to (bins-1)*bin_hz, and from the oldest row at
    // -(max_rows-1)*row_seconds up to 0 s. For example, 512 bins of 10 Hz reach 5110 Hz.
    const double top_hz = (layout.bins - 1) * layout.bin_hz;
    const double oldest = -(layout.max_rows - 1) * layout.row_seconds;
    map_->data()->setSize(layout.bins, layout.max_rows);
    map_->data()->setRange(QCPRange(0.0, top_hz), QCPRange(oldest, 0.0));
    // The axes reach half a cell beyond the outer centres, so the edge cells are drawn whole.
    plot_->xAxis->setRange(-layout.bin_hz / 2, top_hz + layout.bin_hz / 2);
    plot_->yAxis->setRange(oldest - layout.row_seconds / 2, layout.row_seconds / 2);
}

void WaterfallView::Show(const Waterfall& waterfall, std::int64_t rows_added) {
    const Layout layout{waterfall.Bins(), waterfall.MaxRows(), waterfall.BinHz(),
                        waterfall.RowSeconds()};
    const bool new_layout = layout != layout_;
    // Redrawing is skipped only when the layout, the added-row count and the row count all match
    // what was last drawn.
    if (!new_layout && rows_added == rows_added_ && waterfall.Rows() == rows_shown_) return;
    if (new_layout) SetLayout(layout);
    rows_added_ = rows_added;
    rows_shown_ = waterfall.Rows();

    // The newest row goes to the top cell row, the value axis' 0 s.
    QCPColorMapData* cells = map_->data();
    // In a waterfall not yet full, the first cell rows stay NaN. For example, 3 rows out of 10
    // fill cell rows 7 to 9, the ones nearest 0 s.
    const int empty_rows = layout.max_rows - waterfall.Rows();
    for (int y = 0; y < empty_rows; ++y) {
        for (int x = 0; x < layout.bins; ++x) cells->setCell(x, y, kNoRow);
    }
    for (int i = 0; i < waterfall.Rows(); ++i) {
        const auto row = waterfall.Row(i);
        const int y = empty_rows + i;
        for (int x = 0; x < layout.bins; ++x) {
            cells->setCell(x, y, static_cast<double>(row[static_cast<std::size_t>(x)]));
        }
    }
    // The colour scale is set afresh at each copy, to the range WaterfallColourRange gives for
    // this waterfall.
    const DbRange colours = WaterfallColourRange(waterfall);
    map_->setDataRange(QCPRange(colours.low, colours.high));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void WaterfallView::ShowMarks(audio::Modem modem) {
    // The first call always draws, because marked_ starts empty.
    if (marked_ == modem) return;
    marked_ = modem;
    plot_->clearItems();
    for (const FrequencyMark& mark : ModemFrequencyMarks(modem)) {
        const QString name = FromView(mark.label);
        if (mark.IsTone()) {
            auto* line = new QCPItemStraightLine(plot_);
            line->setObjectName(name);
            line->setPen(QPen(kMarkColour, 1, Qt::DashLine));
            // x is in Hz on the axis, and y is a fraction of the axis rectangle, so 0 to 1 spans
            // its full height whatever the time range.
            line->point1->setTypeX(QCPItemPosition::ptPlotCoords);
            line->point1->setTypeY(QCPItemPosition::ptAxisRectRatio);
            line->point2->setTypeX(QCPItemPosition::ptPlotCoords);
            line->point2->setTypeY(QCPItemPosition::ptAxisRectRatio);
            line->point1->setCoords(mark.low_hz, 0.0);
            line->point2->setCoords(mark.low_hz, 1.0);
        } else {
            auto* band = new QCPItemRect(plot_);
            band->setObjectName(name);
            band->setPen(QPen(kMarkColour, 1, Qt::DotLine));
            band->setBrush(QBrush(QColor(255, 255, 255, 40)));
            for (QCPItemPosition* corner : {band->topLeft, band->bottomRight}) {
                corner->setTypeX(QCPItemPosition::ptPlotCoords);
                corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
            }
            band->topLeft->setCoords(mark.low_hz, 0.0);
            band->bottomRight->setCoords(mark.high_hz, 1.0);
        }
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void WaterfallView::Clear() {
    map_->data()->fill(kNoRow);
    // A count of -1 differs from any row count, so the next Show copies the rows again.
    rows_added_ = -1;
    rows_shown_ = -1;
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace okris
