// List5 as a view over the decoder's log: rows are formed from the core when they are shown, so
// a million log lines cost no widget items and no stored strings.
#pragma once

#include <QAbstractListModel>

#include "model/decoded_frame_log.h"

namespace okris {

class LogListModel : public QAbstractListModel {
  public:
    explicit LogListModel(const DecodedFrameLog& log, QObject* parent = nullptr)
        : QAbstractListModel(parent), log_(log) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Announces the lines the decoder added since the last call, or a new log after a clear.
    void Refresh();

  private:
    const DecodedFrameLog& log_;
    int rows_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace okris
