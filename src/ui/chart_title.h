// The title line of a chart that leaves the window (saved, copied, in a snapshot): what is
// charted, of which satellites, over which range, from which files, by which program. It is drawn
// above the plot and, where the format holds text, written into the file as well.
#pragma once

#include <qcustomplot.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "model/time_range.h"

namespace okris {

// "OKRIS Telemetry Decoder <version>".
QString ProgramNameAndVersion();

// "<series, ...>; <satellites>; <range>; <files>; <program and version>". `satellites` may be
// empty (left out); an unbounded range reads "all records"; of several files the first is named
// with the count of the others.
QString ChartTitleText(const QStringList& series, const QString& satellites, const TimeRange& range,
                       const std::vector<std::string>& files);

// While it lives, the plot shows `text` in a row of its own above the plot area. The plot is not
// replotted: the caller draws it as it needs.
class ChartTitleRow {
  public:
    ChartTitleRow(QCustomPlot& plot, const QString& text);
    ~ChartTitleRow();
    ChartTitleRow(const ChartTitleRow&) = delete;
    ChartTitleRow& operator=(const ChartTitleRow&) = delete;

  private:
    QCustomPlot& plot_;
    QCPTextElement* element_;  // owned by the plot's layout
};

// The plot at its size with the title row, the title in the image's "Title" text and the program
// in its "Software" text.
QImage ChartImage(QCustomPlot& plot, const QString& title);

// As PNG (those texts kept) or PDF (title and creator set) by the path's suffix. False, with
// `error`, when nothing was written.
bool SaveChartImage(QCustomPlot& plot, const QString& path, const QString& title, QString& error);

}  // namespace okris
