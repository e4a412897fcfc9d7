// MSChart1: draws the core's chart description, on the record axis a category per record up to
// 10,000 records, else (and on the time axis, a series per satellite) per pixel column from the
// chart's data. Wheel zooms the x axis (over a y axis that axis), dragging pans it, a double click
// shows all records again, hovering names the record under the pointer (per column the column's
// statistics) and a click reports it. The y axes fit the values in view or all of them, linear or
// logarithmic. Its context menu copies the image, sets those scales and asks the window for a
// file, a range or the satellites.
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "model/chart_description.h"
#include "model/record_store.h"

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
    // While records are merged: reads up to kMostRowsReadAhead more of the rows in `store` for
    // the chart `upcoming` (drawn per column), so that drawing it later reads only the rest. What
    // is drawn now does not change.
    // `expected_rows`: the records there will be, so that their memory is taken once.
    void readAhead(const okris::RecordStore& store, const okris::ChartDescription& upcoming,
                   std::int64_t expected_rows);
    static constexpr std::int64_t kMostRowsReadAhead = 50000;

    // The x span in sight: category positions (record n is centred on n) on the record axis,
    // UTC seconds since 1970 on the time axis.
    struct RecordRange {
        double first = 0;
        double last = 0;
    };
    RecordRange visibleRecords() const;
    // Where the data is drawn, in this widget's coordinates.
    QRect plotArea() const;
    // The chart as drawn now with its title above, written as PNG or PDF by the path's suffix.
    // False, with `error`, when nothing was written.
    bool saveImage(const QString& path, QString& error) const;
    // What is charted, of which satellites, over which range, from which files, by which program.
    QString title() const;
    // The title above the plot, while a picture of the window is taken.
    void setTitleShown(bool shown);

  signals:
    // A click on a bar or point: the record it stands for, counted from 1.
    void recordClicked(qint64 record);
    // The context menu's "Range...", "Save image..." and "Save data..." (the window asks for
    // the range or the file); "Copy image" the view does itself.
    void rangeRequested();
    void saveImageRequested();
    void saveDataRequested();
    // The menu's "Satellites" (the time axis only): those the chart is to show.
    void satellitesChosen(bool okris_a, bool okris_b, bool others);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace okris
