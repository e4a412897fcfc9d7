// The audio level at a glance: a bar from -60 to 0 dBFS (RMS filled, peak as a tick, the "too low"
// threshold marked) coloured by the advice, and beside it the level and the advice in words; the
// whole reading in its tooltip.
#pragma once

#include <QString>
#include <QWidget>

#include "signal_monitor/level_reading.h"

class QLabel;

namespace okris {

class LevelBar : public QWidget {
  public:
    explicit LevelBar(QWidget* parent = nullptr);
    void Show(const LevelReading& reading);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double kLowestDbfs = -60.0;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    LevelReading reading_;
};

class LevelMeterView : public QWidget {
  public:
    explicit LevelMeterView(QWidget* parent = nullptr);

    // Unchanged words redraw nothing: the window calls this a few times a second.
    void Show(const LevelReading& reading);
    void Clear();
    // What the label says, e.g. "-23 dBFS  good".
    QString Words() const;

  private:
    LevelBar* bar_ = nullptr;
    QLabel* words_ = nullptr;
};

// "-23 dBFS  good", "-52 dBFS  too low: raise ...", "no audio".
QString LevelMeterWords(const LevelReading& reading);

}  // namespace okris
