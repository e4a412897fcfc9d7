// List5, the log list: a list view whose lines all have the same height, so the lines in view and
// the line under the pointer are found by arithmetic and nothing is laid out. QListView lays out
// every row whenever rows are added, even with uniform item sizes; at a million beacons (eleven
// million lines) that took most of a second for each new beacon while the list was in front.
// Scrolls by whole lines; selection, keys and the model are QAbstractItemView's.
#pragma once

#include <QAbstractItemView>

namespace okris {

class LogListView : public QAbstractItemView {
    Q_OBJECT

  public:
    explicit LogListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void changeEvent(QEvent* event) override;

  private:
    int RowCount() const;
    int FirstRow() const;
    // Lines that fit in the viewport whole (at least 1).
    int FullRows() const;
    // Far from the view the pixel offset would pass int's range (ten million beacons are 110
    // million lines); it is held a little beyond the viewport's reach instead.
    int RowTop(int row) const;
    void MeasureRowHeight();
    // Widens the content to the widest line in view; it never narrows until the model resets.
    void WidenToLinesInView();

    int row_height_ = 1;
    int content_width_ = 0;
};

}  // namespace okris
