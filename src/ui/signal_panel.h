// What the live audio looks like: the level meter with its advice over the waterfall with the
// modem's tones or band marked. The window calls Show() from a timer a few times a second; only
// what changed is drawn again.
#pragma once

#include <QWidget>

#include "audio/demodulator.h"

namespace okris {

class LevelMeterView;
class SignalMonitor;
class WaterfallView;

class SignalPanel : public QWidget {
  public:
    explicit SignalPanel(QWidget* parent = nullptr);

    void Show(const SignalMonitor& monitor, audio::Modem modem);
    // No audio: the meter says so and the waterfall is empty (the marks stay).
    void Clear();

    LevelMeterView* LevelMeter() const { return level_; }
    WaterfallView* Waterfall() const { return waterfall_; }

  private:
    LevelMeterView* level_ = nullptr;
    WaterfallView* waterfall_ = nullptr;
};

}  // namespace okris
