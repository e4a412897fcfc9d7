// The connection at a glance, at the right of the status bar: a coloured dot and a short word
// with this connection's beacon count; the whole state, the records in view and where they came
// from in its tooltip.
#pragma once

#include <QString>
#include <QWidget>

#include <string>

#include "live/live_status.h"

class QLabel;

namespace okris {

class StatusLightDot;

class LiveIndicator : public QWidget {
  public:
    using Light = StatusLight;

    struct View {
        Light light = Light::Off;
        QString text;
        QString tooltip;
        bool operator==(const View&) const = default;
    };

    explicit LiveIndicator(QWidget* parent = nullptr);

    // Unchanged views redraw nothing: the window calls this a few times a second.
    void Show(const View& view);
    const View& Shown() const { return shown_; }

  private:
    StatusLightDot* light_ = nullptr;
    QLabel* text_ = nullptr;
    View shown_;
    bool shown_once_ = false;
};

// LiveIndicatorLight and LiveIndicatorLine; the tooltip: the live status, then `records_text`.
// No status: no connect yet.
LiveIndicator::View LiveIndicatorView(const LiveStatus* status, const std::string& records_text);

}  // namespace okris
