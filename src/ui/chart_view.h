// MSChart1: draws the core's chart description. Wheel zooms the record axis, dragging pans it,
// a double click shows all records again, hovering names the record under the pointer and a
// click reports it.
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace okris {

struct Session;

class ChartView : public QWidget {
    Q_OBJECT

  public:
    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    // Shows the session's chart. Only a new chart revision is drawn again; the session must
    // outlive the view, which reads record times and values from it for labels and hover texts.
    void render(const okris::Session& session);

    // The records in sight, as category positions (record n is centred on n).
    struct RecordRange {
        double first = 0;
        double last = 0;
    };
    RecordRange visibleRecords() const;
    // Where the data is drawn, in this widget's coordinates.
    QRect plotArea() const;
    // The chart as drawn now, written as PNG or PDF by the path's suffix. False, with `error`,
    // when nothing was written.
    bool saveImage(const QString& path, QString& error) const;

  signals:
    // A click on a bar or point: the record it stands for, counted from 1.
    void recordClicked(qint64 record);
    // The context menu's "Range...", "Save image..." and "Save data..." (the window asks for
    // the range or the file); "Copy image" the view does itself.
    void rangeRequested();
    void saveImageRequested();
    void saveDataRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace okris
