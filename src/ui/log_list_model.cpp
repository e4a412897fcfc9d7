/*
 * Serves the decoder's log as a flat list and builds each row's text from the log only when a view
 * asks for it. Refresh compares the log's line count and generation with the ones it last
 * announced, then signals either an append or a full reset.
 */
#include "ui/log_list_model.h"

#include <algorithm>
#include <limits>

#include "ui/windows1252.h"

namespace okris {

int LogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
    return FromWindows1252(log_.LogLine(static_cast<std::size_t>(index.row())));
}

void LogListModel::Refresh() {
    // Item views count rows in int; lines beyond that cannot be listed.
    const int lines = static_cast<int>(
        std::min<std::size_t>(log_.LogLineCount(), std::numeric_limits<int>::max()));
    const bool new_log = log_.Generation() != generation_;
    if (lines == rows_ && !new_log) return;
    // A shorter log or a new generation cannot be described as inserted rows, so the view is reset
    // instead. For example, 10 rows followed by a clear down to 3 lines resets the view to 3 rows.
    if (lines < rows_ || new_log) {
        generation_ = log_.Generation();
        beginResetModel();
        rows_ = lines;
        endResetModel();
        return;
    }
    beginInsertRows({}, rows_, lines - 1);
    rows_ = lines;
    endInsertRows();
}

}  // namespace okris
