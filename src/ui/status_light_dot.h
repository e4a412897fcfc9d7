// The coloured dot at the left of a status indicator.
#pragma once

#include <QLabel>

#include <optional>

#include "model/status_light.h"

namespace okris {

class StatusLightDot : public QLabel {
  public:
    explicit StatusLightDot(QWidget* parent = nullptr);

    // Repaints only when the light changes.
    void Show(StatusLight light);

  private:
    std::optional<StatusLight> shown_;
};

}  // namespace okris
