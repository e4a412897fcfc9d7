// The chart's "Range...": from and to as UTC dates or dates and times, read as okris-cli reads
// --from and --to (either may stay empty: that end is open), and quick choices counted back from
// the newest record.
#pragma once

#include <QDialog>

#include "model/record_store.h"
#include "model/time_range.h"
#include "trend/range_presets.h"

class QLabel;
class QLineEdit;

namespace okris {

class ChartRangeDialog : public QDialog {
  public:
    // Opens with `current`; the store must outlive the dialog.
    ChartRangeDialog(const RecordStore& store, const TimeRange& current, QWidget* parent = nullptr);

    // What OK accepted; the range the dialog opened with until then.
    const TimeRange& Range() const { return range_; }

  private:
    void ShowRange(const TimeRange& range);
    void ApplyPreset(RangePreset preset);
    // Accepts a range that reads; otherwise says what is wrong and stays open.
    void TryAccept();

    const RecordStore& store_;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLabel* error_ = nullptr;
    TimeRange range_;
};

}  // namespace okris
