// Forwarding at a glance, beside the connection indicator in the status bar: a coloured dot and
// the destinations with what waits ("SatNOGS 3 waiting, InfluxDB ok"); counts, errors, the next
// retry and the notes in its tooltip. The texts come from the core; this only draws them.
#pragma once

#include <QWidget>

#include "forward/forward_status_text.h"

class QLabel;

namespace okris {

class StatusLightDot;

class ForwardIndicator : public QWidget {
  public:
    explicit ForwardIndicator(QWidget* parent = nullptr);

    // Unchanged texts redraw nothing.
    void Show(const ForwardIndicatorTexts& texts);
    const ForwardIndicatorTexts& Shown() const { return shown_; }

  private:
    StatusLightDot* light_ = nullptr;
    QLabel* text_ = nullptr;
    ForwardIndicatorTexts shown_;
    bool shown_once_ = false;
};

}  // namespace okris
