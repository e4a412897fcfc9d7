// Info, the About box: modeless, white, fixed size; its texts are set each time it loads.
#pragma once

#include <QWidget>

namespace okris {

inline constexpr char kVersionText[] = "Version 0.3    (26 Sep 2018)";

class AboutBox : public QWidget {
    Q_OBJECT

  public:
    explicit AboutBox(QWidget* main_window);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool centred_ = false;
};

}  // namespace okris
