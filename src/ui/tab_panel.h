// SSTab1: a tab widget whose pages place their controls relative to the panel's own top left
// corner, tab strip included, so the twip positions carry over whatever the style's pane insets.
#pragma once

#include <QTabWidget>

#include <vector>

namespace okris {

class TabPanel : public QTabWidget {
    Q_OBJECT

  public:
    TabPanel(int tab_strip_height, QWidget* parent = nullptr);

    // A new tab; put its controls on the returned widget, which spans the whole panel.
    QWidget* AddPage(const QString& caption);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void AlignPages();
    std::vector<QWidget*> canvases_;
};

}  // namespace okris
