/*
 * Builds the chart's title text and renders or saves the chart with that title as a temporary top
 * row. ChartTitleText joins the title's parts with "; ". FittedLines later splits the text on that
 * same separator to wrap it to the plot's width. ChartTitleRow inserts the title row when it is
 * constructed and removes it when it is destroyed. ChartImage and SaveChartImage hold the row only
 * inside an inner scope while rendering, then replot, so the on-screen chart returns to its
 * untitled layout.
 */
#include "ui/chart_title.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <chrono>

#include "build_info.h"

namespace okris {

namespace {

// Used both to join parts and to split them again when fitting, so a part containing "; " itself
// would wrap at that point.
constexpr char kPartSeparator[] = "; ";

QString UtcText(std::chrono::sys_seconds time) {
    return QDateTime::fromSecsSinceEpoch(time.time_since_epoch().count(), QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// For example, only `from` set gives "from 2019-06-01 00:00:00 UTC", and neither set gives "all
// records".
QString RangeText(const TimeRange& range) {
    if (range.from && range.to)
        return QStringLiteral("%1 to %2 UTC").arg(UtcText(*range.from), UtcText(*range.to));
    if (range.from) return QStringLiteral("from %1 UTC").arg(UtcText(*range.from));
    if (range.to) return QStringLiteral("before %1 UTC").arg(UtcText(*range.to));
    return QStringLiteral("all records");
}

QString FilesText(const std::vector<std::string>& files) {
    if (files.empty()) return {};
    // Only the first file's name, without its directory, is shown; for three files this reads
    // "<name> and 2 more".
    QString text = QFileInfo(QFile::decodeName(files.front().c_str())).fileName();
    if (files.size() > 1) text += QStringLiteral(" and %1 more").arg(files.size() - 1);
    return text;
}

// The title's parts packed into lines no wider than `width`, a part too wide for a line of its
// own shortened: a title wider than the plot would push the plot's layout apart.
QString FittedLines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QString& part : text.split(QString::fromLatin1(kPartSeparator))) {
        const QString joined = line.isEmpty() ? part : line + kPartSeparator + part;
        // A line's first part is always taken, even when it is wider than `width`; the elision
        // below shortens it.
        if (line.isEmpty() || metrics.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        lines.append(line);
        line = part;
    }
    lines.append(line);
    // Middle elision keeps both the start and the end of an overlong line visible.
    for (QString& each : lines) each = metrics.elidedText(each, Qt::ElideMiddle, width);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString ProgramNameAndVersion() {
    return QStringLiteral("OKRIS Telemetry Decoder ") +
           QString::fromUtf8(kProgramVersion.data(),
                             static_cast<qsizetype>(kProgramVersion.size()));
}

QString ChartTitleText(const QStringList& series, const QString& satellites, const TimeRange& range,
                       const std::vector<std::string>& files) {
    QStringList parts = {series.join(QStringLiteral(", "))};
    if (!satellites.isEmpty()) parts.append(satellites);
    parts.append(RangeText(range));
    if (const QString named = FilesText(files); !named.isEmpty()) parts.append(named);
    parts.append(ProgramNameAndVersion());
    return parts.join(QString::fromLatin1(kPartSeparator));
}

ChartTitleRow::ChartTitleRow(QCustomPlot& plot, const QString& text) : plot_(plot) {
    QFont font = plot.xAxis->tickLabelFont();
    // The viewport width less the 4-pixel left and right margins set below, but never under 100
    // pixels.
    const int width = std::max(100, plot.viewport().width() - 8);
    element_ = new QCPTextElement(&plot, FittedLines(text, QFontMetrics(font), width), font);
    element_->setObjectName(QStringLiteral("chartTitle"));
    element_->setMargins(QMargins(4, 2, 4, 0));
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, element_);
    // A near-zero stretch factor keeps the title row at its own height and leaves the rest of the
    // plot to the axis rect.
    plot.plotLayout()->setRowStretchFactor(0, 0.001);
}

ChartTitleRow::~ChartTitleRow() {
    plot_.plotLayout()->remove(element_);  // deletes it
    // simplify drops the row that is now empty, which the constructor inserted at index 0.
    plot_.plotLayout()->simplify();
}

QImage ChartImage(QCustomPlot& plot, const QString& title) {
    QImage image;
    {
        // The row's scope closes before the replot below, so the widget is redrawn without the
        // title.
        const ChartTitleRow row(plot, title);
        image = plot.toPixmap(plot.width(), plot.height()).toImage();
    }
    plot.replot();
    // These are stored as PNG text entries alongside the pixels.
    image.setText(QStringLiteral("Title"), title);
    image.setText(QStringLiteral("Software"), ProgramNameAndVersion());
    return image;
}

bool SaveChartImage(QCustomPlot& plot, const QString& path, const QString& title, QString& error) {
    // The format is chosen from the suffix, case-insensitively: "x.PNG" saves as PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool written = false;
    if (suffix == QLatin1String("png")) {
        written = ChartImage(plot, title).save(path, "PNG");
    } else if (suffix == QLatin1String("pdf")) {
        {
            const ChartTitleRow row(plot, title);
            // The program name and the title go into the PDF's creator and title metadata.
            written = plot.savePdf(path, plot.width(), plot.height(), QCP::epAllowCosmetic,
                                   ProgramNameAndVersion(), title);
        }
        plot.replot();
    } else {
        error = QStringLiteral("An image is saved as .png or .pdf, not \"%1\".")
                    .arg(QFileInfo(path).fileName());
        return false;
    }
    // `error` is left untouched on success; it is only set when the write fails.
    if (!written)
        error =
            QStringLiteral("Could not write the image to %1.").arg(QDir::toNativeSeparators(path));
    return written;
}

}  // namespace okris
