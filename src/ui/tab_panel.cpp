/*
 * Gives each tab page a canvas the size of the whole panel, placed so that its (0,0) is the tab
 * widget's own top left corner. A fixed-height tab bar keeps the strip's height as given, and the
 * canvases are realigned on tab change, resize, show and each new page.
 */
#include "ui/tab_panel.h"

#include <QTabBar>

namespace okris {
namespace {

class FixedHeightTabBar : public QTabBar {
  public:
    FixedHeightTabBar(int height, QWidget* parent) : QTabBar(parent), height_(height) {}

  protected:
    QSize tabSizeHint(int index) const override {
        // Keeps the style's width for the tab and forces the given height.
        return {QTabBar::tabSizeHint(index).width(), height_};
    }

  private:
    int height_;
};

}  // namespace

TabPanel::TabPanel(int tab_strip_height, QWidget* parent) : QTabWidget(parent) {
    setTabBar(new FixedHeightTabBar(tab_strip_height, this));
    connect(this, &QTabWidget::currentChanged, this, &TabPanel::AlignPages);
}

QWidget* TabPanel::AddPage(const QString& caption) {
    auto* page = new QWidget;
    auto* canvas = new QWidget(page);
    canvases_.push_back(canvas);
    addTab(page, caption);
    AlignPages();
    return canvas;
}

void TabPanel::AlignPages() {
    // Every page gets the pane's rectangle, but only the current one has it before it is shown.
    QWidget* current = currentWidget();
    if (!current) return;
    const QPoint page_origin = current->mapTo(this, QPoint(0, 0));
    // The negative offset cancels the page's position: a page at (3, 25) in the panel puts its
    // canvas at (-3, -25), so canvas (0,0) falls on the panel's (0,0).
    for (QWidget* canvas : canvases_) canvas->setGeometry(QRect(-page_origin, size()));
}

void TabPanel::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    AlignPages();
}

void TabPanel::showEvent(QShowEvent* event) {
    QTabWidget::showEvent(event);
    AlignPages();
}

}  // namespace okris
