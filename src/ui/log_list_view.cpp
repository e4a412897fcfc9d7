/*
 * Draws a single-column model as lines of one fixed height and finds rows by arithmetic. The
 * vertical scroll bar's value is the first row in view, so a row's top is (row − first) × row
 * height. updateGeometries sets both scroll ranges from the row count, the viewport and the widest
 * line seen so far. paintEvent asks the delegate to paint only the rows that meet the damaged
 * area. The row height is measured from the style at construction, and again on a font or style
 * change, which also restarts the width tracking.
 */
#include "ui/log_list_view.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

namespace okris {

LogListView::LogListView(QWidget* parent) : QAbstractItemView(parent) {
    // ScrollPerItem makes the vertical scroll bar count rows rather than pixels, and FirstRow and
    // verticalOffset rely on that.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    MeasureRowHeight();
}

int LogListView::RowCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int LogListView::FirstRow() const {
    return verticalScrollBar()->value();
}

int LogListView::FullRows() const {
    // Integer division drops a partly shown last line. For example, a 250-pixel viewport with
    // 18-pixel rows holds 13 full rows.
    return std::max(1, viewport()->height() / row_height_);
}

namespace {
// The bound is 2^30 pixels: far outside any viewport, yet leaving room in int to add a row height
// to a clamped top.
constexpr std::int64_t kFarPixels = std::int64_t{1} << 30;
int Pixels(std::int64_t pixels) {
    return static_cast<int>(std::clamp(pixels, -kFarPixels, kFarPixels));
}
}  // namespace

int LogListView::RowTop(int row) const {
    // The product is taken in 64 bits before clamping. Row 100,000,000 with 30-pixel rows is
    // 3,000,000,000 pixels, which is past int's range.
    return Pixels(std::int64_t{row - FirstRow()} * row_height_);
}

void LogListView::MeasureRowHeight() {
    // The height the item delegate gives a line of text in this font and style.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // HasDisplay plus a sample text with both an ascender and a descender makes the style size a
    // line of text rather than an empty item.
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    // The height is at least 1, because every row-to-pixel division in the view divides by
    // row_height_.
    row_height_ = std::max(1, size.height());
}

void LogListView::WidenToLinesInView() {
    const int rows = RowCount();
    // The range goes one row past the full rows so that a partly shown last line counts too; it
    // stops at the model's last row.
    const int last = std::min(rows - 1, FirstRow() + FullRows());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = FirstRow(); row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        content_width_ =
            std::max(content_width_, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
}

QRect LogListView::visualRect(const QModelIndex& index) const {
    // Only top-level rows in column 0 exist in this view; any other index has no place on screen.
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0) return {};
    // The width is the wider of the widest line seen and the viewport, and the rectangle is
    // shifted left by the horizontal scroll.
    return {-horizontalOffset(), RowTop(index.row()), std::max(content_width_, viewport()->width()),
            row_height_};
}

void LogListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    const int row = index.row(), first = FirstRow(), page = FullRows();
    int top = first;
    switch (hint) {
        case EnsureVisible:
            // The view scrolls only as far as needed. With 10 full rows and row 50 at the top, row
            // 65 makes row 56 the new top; row 40 makes row 40 the top.
            if (row < first)
                top = row;
            else if (row >= first + page)
                top = row - page + 1;
            break;
        case PositionAtTop:
            top = row;
            break;
        case PositionAtBottom:
            top = row - page + 1;
            break;
        case PositionAtCenter:
            // With 10 full rows, row 40 puts row 35 at the top.
            top = row - page / 2;
            break;
    }
    verticalScrollBar()->setValue(top);  // the scroll bar keeps it in range
}

QModelIndex LogListView::indexAt(const QPoint& point) const {
    if (point.y() < 0 || !model()) return {};
    const int row = FirstRow() + point.y() / row_height_;
    // Points below the last line map to no index.
    if (row >= RowCount()) return {};
    return model()->index(row, 0, rootIndex());
}

QModelIndex LogListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = RowCount();
    if (rows == 0) return {};
    // Without a current line any key (and the focus arriving) starts at the first.
    if (!currentIndex().isValid()) return model()->index(0, 0, rootIndex());
    const int current = currentIndex().row();
    // A page keeps one line of overlap: with 10 full rows, Page Down moves 9 lines. The page is
    // never less than 1.
    const int page = std::max(1, FullRows() - 1);
    int row = current;
    switch (action) {
        case MoveUp:
        case MovePrevious:
            row = current - 1;
            break;
        case MoveDown:
        case MoveNext:
            row = current + 1;
            break;
        case MovePageUp:
            row = current - page;
            break;
        case MovePageDown:
            row = current + page;
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = rows - 1;
            break;
        // Left and Right keep the current line.
        case MoveLeft:
        case MoveRight:
            break;
    }
    // The clamp makes moves past either end stop at the first or last line.
    return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int LogListView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int LogListView::verticalOffset() const {
    // This is the first row's pixel offset, clamped in the same way as RowTop.
    return Pixels(std::int64_t{FirstRow()} * row_height_);
}

void LogListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const int rows = RowCount();
    const QRect r = rect.normalized();
    // Nothing is selected when the model is empty or the rectangle lies wholly above the viewport.
    if (rows == 0 || r.bottom() < 0) return;
    // Viewport pixels are turned into rows. A top above the viewport starts at the first row in
    // view, and both ends stop at the last row.
    const int top = std::min(rows - 1, FirstRow() + std::max(0, r.top()) / row_height_);
    const int bottom = std::min(rows - 1, FirstRow() + r.bottom() / row_height_);
    // The selection is one contiguous range, so a rubber band over many lines costs a single
    // selection range.
    const QItemSelection lines(model()->index(top, 0, rootIndex()),
                               model()->index(bottom, 0, rootIndex()));
    selectionModel()->select(lines, command);
}

QRegion LogListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        // Ranges under another parent, or starting past column 0, have nothing drawn in this view.
        if (range.parent() != rootIndex() || range.left() > 0) continue;
        // Clipped to the viewport: a range may span millions of lines.
        const int top = std::max(RowTop(range.top()), area.top() - row_height_);
        const int bottom =
            std::min(RowTop(range.bottom()) + row_height_, area.bottom() + row_height_);
        // A range wholly outside the viewport clips to nothing and adds no rectangle.
        if (top < bottom) region += QRect(area.left(), top, area.width(), bottom - top);
    }
    return region;
}

void LogListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int rows = RowCount();
    if (rows == 0) return;
    const QRect area = event->rect();
    // Only the rows crossing the damaged rectangle are painted. For example, a 20-pixel strip with
    // 18-pixel rows redraws two lines at most.
    const int first = std::max(FirstRow(), FirstRow() + area.top() / row_height_);
    const int last = std::min(rows - 1, FirstRow() + area.bottom() / row_height_);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        // Each line starts from a fresh copy of the shared option, so one line's selected or focus
        // state never carries over to the next.
        QStyleOptionViewItem line = option;
        line.rect = visualRect(index);
        if (selectionModel() && selectionModel()->isSelected(index))
            line.state |= QStyle::State_Selected;
        if (focused && index == current) line.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, line, index);
    }
}

void LogListView::updateGeometries() {
    const int rows = RowCount();
    const int page = FullRows();
    // The range ends where the last page is full: 100 rows with 10 per page give a range of 0 to
    // 90.
    verticalScrollBar()->setRange(0, std::max(0, rows - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    // Widths come only from the rows now in view, so the horizontal range grows as wider lines
    // scroll in.
    if (rows > 0) WidenToLinesInView();
    horizontalScrollBar()->setRange(0, std::max(0, content_width_ - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    QAbstractItemView::updateGeometries();
}

void LogListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // New rows change the vertical range; the repaint shows them if they fall in view.
    updateGeometries();
    viewport()->update();
}

void LogListView::reset() {
    // The widest line is forgotten, so the new model's lines set it afresh. This is the only time,
    // together with a font or style change, that the width can shrink.
    content_width_ = 0;
    QAbstractItemView::reset();
    updateGeometries();
}

void LogListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The row height follows the new font or style, and the line widths are measured again
        // with it.
        MeasureRowHeight();
        content_width_ = 0;
        updateGeometries();
    }
    QAbstractItemView::changeEvent(event);
}

}  // namespace okris
