// The waterfall: frequency across (0 Hz up to the monitor's top bin), the last seconds down with
// the newest row at the top (0 s), power as colour spanning the waterfall's noise floor to its
// loudest bin. The modem's tones are drawn as lines, its band as a translucent rectangle.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "audio/demodulator.h"

class QCustomPlot;
class QCPColorMap;

namespace okris {

class Waterfall;

class WaterfallView : public QWidget {
  public:
    explicit WaterfallView(QWidget* parent = nullptr);

    // Copies the rows when `rows_added` moved on or the layout changed; otherwise draws nothing.
    void Show(const Waterfall& waterfall, std::int64_t rows_added);
    void ShowMarks(audio::Modem modem);
    void Clear();

    QCustomPlot* Plot() const { return plot_; }
    QCPColorMap* ColourMap() const { return map_; }

  private:
    struct Layout {
        int bins = 0;
        int max_rows = 0;
        double bin_hz = 0;
        double row_seconds = 0;
        bool operator==(const Layout&) const = default;
    };
    void SetLayout(const Layout& layout);

    QCustomPlot* plot_ = nullptr;
    QCPColorMap* map_ = nullptr;
    Layout layout_;
    std::int64_t rows_added_ = -1;
    int rows_shown_ = -1;
    std::optional<audio::Modem> marked_;
};

}  // namespace okris
