/*
 * Paints the frame log's hex lines as read-only, scrollable text, forming only the lines in sight
 * on each paint into one reused buffer through AppendHexLine. Refresh pulls the log's line count
 * and generation: a new generation drops the count, the widest line and the selection, while an
 * unchanged generation measures only the added lines for the horizontal range. The selection is an
 * anchor and a cursor TextPos compared line first, then column. Mouse, keys and SelectAll move
 * them; paintEvent draws the text, highlight and caret from them, and SelectedText rebuilds the
 * selected characters from the log. Every pixel-to-position step rests on the cell size
 * UpdateMetrics takes from the font.
 */
#include "ui/hex_dump_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace okris {
namespace {

// Pixel inset at the left and top of the text; UpdateScrollBars and ScrollToCaret also count it on
// the right.
constexpr int kMargin = 2;

// Scroll bar values are int while line counts and pixel widths are 64-bit; a negative result
// becomes 0, so a view with room to spare gets an empty range (30 lines with 40 visible gives
// 0..0), and anything past INT_MAX saturates.
int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<int>::max()));
}

}  // namespace

HexDumpView::HexDumpView(const DecodedFrameLog& log, QWidget* parent)
    : QAbstractScrollArea(parent), log_(log) {
    // Strong focus is needed for the key handling and for the caret, which is painted only while
    // the view has focus.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // With both bars always shown, the viewport size does not change as UpdateScrollBars sets the
    // ranges.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UpdateMetrics();
}

void HexDumpView::UpdateMetrics() {
    const QFontMetrics metrics(font());
    // Every column is placed at column * char_width_, so the text is laid on a grid of the '0'
    // advance; the floor of 1 keeps the divisions in PosAt, paintEvent and VisibleLines from
    // dividing by zero.
    char_width_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    line_height_ = std::max(1, metrics.lineSpacing());
    UpdateScrollBars();
    viewport()->update();
}

void HexDumpView::changeEvent(QEvent* event) {
    // A new font changes the cell size, so the ranges and the paint follow it.
    if (event->type() == QEvent::FontChange) UpdateMetrics();
    QAbstractScrollArea::changeEvent(event);
}

void HexDumpView::Refresh() {
    const auto lines = static_cast<std::int64_t>(log_.HexLineCount());
    if (log_.Generation() != generation_) {
        // The frames listed so far are gone, and so is what was selected among them.
        generation_ = log_.Generation();
        lines_ = longest_line_ = 0;
        anchor_ = cursor_ = TextPos{};
        selecting_ = false;
    } else if (lines == lines_) {
        return;
    }
    // longest_line_ only grows within a generation, so the horizontal range never shrinks until a
    // reset.
    for (std::int64_t k = std::min(lines_, lines); k < lines; ++k)
        longest_line_ = std::max(longest_line_, LineLength(k));
    lines_ = lines;
    UpdateScrollBars();
    viewport()->update();
}

// Asks the log for the length without forming the line's text.
std::int64_t HexDumpView::LineLength(std::int64_t line) const {
    return static_cast<std::int64_t>(log_.HexLineLength(static_cast<std::size_t>(line)));
}

int HexDumpView::VisibleLines() const {
    return std::max(1, (viewport()->height() - kMargin) / line_height_);
}

std::int64_t HexDumpView::FirstVisibleLine() const {
    // The vertical bar counts lines, not pixels, so its value is the index of the top line.
    return verticalScrollBar()->value();
}

void HexDumpView::UpdateScrollBars() {
    const int visible = VisibleLines();
    // The range lets the last line sit at the bottom: 120 lines with 10 visible scroll from 0 to
    // 110.
    verticalScrollBar()->setRange(0, ClampToInt(lines_ - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    // One cell beyond the longest line: the caret after its last character.
    const std::int64_t content_width = (longest_line_ + 1) * char_width_ + 2 * kMargin;
    horizontalScrollBar()->setRange(0, ClampToInt(content_width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(char_width_);
}

void HexDumpView::resizeEvent(QResizeEvent* event) {
    // The base class updates the viewport first, so the ranges use the new size.
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void HexDumpView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    painter.setFont(font());

    const int x_offset = horizontalScrollBar()->value();
    // Leftmost character the viewport touches; the margin comes off first, so offsets 0..kMargin
    // stay at column 0, while offset 50 with 8-pixel cells gives (50 - 2) / 8 = 6.
    const std::int64_t first_column = std::max(0, x_offset - kMargin) / char_width_;
    // The two extra columns cover cells cut by the left and right edges.
    const std::int64_t columns_in_sight = viewport()->width() / char_width_ + 2;
    // Ordering the two ends makes a selection dragged backwards paint like a forward one.
    const TextPos sel_begin = std::min(anchor_, cursor_);
    const TextPos sel_end = std::max(anchor_, cursor_);
    const int ascent = QFontMetrics(font()).ascent();

    const std::int64_t first = FirstVisibleLine();
    // One line beyond the page covers the partly visible bottom line, capped at the log's end.
    const std::int64_t last = std::min(lines_, first + VisibleLines() + 1);
    for (std::int64_t line = first; line < last; ++line) {
        line_buffer_.clear();
        log_.AppendHexLine(line_buffer_, static_cast<std::size_t>(line));
        const auto length = static_cast<std::int64_t>(line_buffer_.size());
        const int top = kMargin + static_cast<int>(line - first) * line_height_;
        auto column_x = [&](std::int64_t column) {
            return kMargin + static_cast<int>(column * char_width_) - x_offset;
        };
        // A line scrolled out of sight to the left is skipped unless selected, because its
        // selection band reaches the line-end cell past the text.
        if (first_column >= length &&
            !(HasSelection() && line >= sel_begin.line && line <= sel_end.line))
            continue;
        const std::int64_t to = std::min(length, first_column + columns_in_sight);
        // Latin-1 maps each byte to one character, so column and byte index agree; an empty string
        // serves lines whose text is out of sight but whose band still has to be drawn.
        const QString visible =
            first_column < length
                ? QString::fromLatin1(line_buffer_.data() + first_column, to - first_column)
                : QString();
        const int baseline = top + ascent;
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(column_x(first_column), baseline, visible);

        if (!HasSelection() || line < sel_begin.line || line > sel_end.line) continue;
        const std::int64_t from_col = line == sel_begin.line ? sel_begin.column : 0;
        // A selected line end shows as one highlighted cell.
        const std::int64_t to_col = line == sel_end.line ? sel_end.column : length + 1;
        // A selection ending at column 0 highlights nothing on its last line.
        if (to_col <= from_col) continue;
        const QRect band(column_x(from_col), top,
                         static_cast<int>((to_col - from_col) * char_width_), line_height_);
        painter.fillRect(band, pal.color(QPalette::Highlight));
        const std::int64_t text_from = std::max(from_col, first_column);
        // Only characters both selected and in sight are redrawn over the band in the highlight
        // text colour.
        const std::int64_t text_to = std::min({to_col, length, first_column + columns_in_sight});
        if (text_to > text_from) {
            painter.setPen(pal.color(QPalette::HighlightedText));
            painter.drawText(
                column_x(text_from), baseline,
                QString::fromLatin1(line_buffer_.data() + text_from, text_to - text_from));
        }
    }
    // The caret is drawn last, as a one-pixel bar at the left edge of its column's cell, and only
    // while focused and on a painted line.
    if (hasFocus() && lines_ > 0 && cursor_.line >= first && cursor_.line < last) {
        const int x = kMargin + static_cast<int>(cursor_.column * char_width_) - x_offset;
        const int top = kMargin + static_cast<int>(cursor_.line - first) * line_height_;
        painter.fillRect(QRect(x, top, 1, line_height_), pal.color(QPalette::Text));
    }
}

// Maps a viewport point to the nearest caret place; an empty log gives (0,0). The line comes from
// dividing by the line height, and the subtracted 1 corrects C++ truncation toward zero for points
// above the margin. Both results are clamped to the existing lines and to that line's length.
HexDumpView::TextPos HexDumpView::PosAt(QPoint p) const {
    if (lines_ == 0) return {};
    const std::int64_t line = std::clamp<std::int64_t>(
        FirstVisibleLine() + (p.y() - kMargin) / line_height_ - (p.y() < kMargin ? 1 : 0), 0,
        lines_ - 1);
    const int x = p.x() - kMargin + horizontalScrollBar()->value();
    const std::int64_t column = std::clamp<std::int64_t>(
        (x + char_width_ / 2) / char_width_ - (x < 0 ? 1 : 0), 0, LineLength(line));
    return {line, column};
}

void HexDumpView::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects; other buttons go to the base class.
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    cursor_ = PosAt(event->position().toPoint());
    // With Shift the anchor stays, so the click extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = cursor_;
    // selecting_ lets mouseMoveEvent drag; it ends on left release or when Refresh drops the log.
    selecting_ = true;
    viewport()->update();
}

void HexDumpView::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_) return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    // Dragging past the edge scrolls on.
    if (p.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (p.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    cursor_ = PosAt(p);
    viewport()->update();
}

void HexDumpView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) selecting_ = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void HexDumpView::keyPressEvent(QKeyEvent* event) {
    // Copy and Select All are checked before the caret keys; keys MoveCaret leaves go to the base
    // class.
    if (event->matches(QKeySequence::Copy)) return CopySelection();
    if (event->matches(QKeySequence::SelectAll)) return SelectAll();
    if (MoveCaret(*event)) return;
    QAbstractScrollArea::keyPressEvent(event);
}

bool HexDumpView::MoveCaret(const QKeyEvent& event) {
    // An empty log leaves every key to the base class, as do keys not listed below.
    if (lines_ == 0) return false;
    const bool whole_dump = event.modifiers() & Qt::ControlModifier;
    const int page = VisibleLines();
    TextPos to = cursor_;
    switch (event.key()) {
        case Qt::Key_Home:
            to = whole_dump ? TextPos{} : TextPos{cursor_.line, 0};
            break;
        case Qt::Key_End:
            to.line = whole_dump ? lines_ - 1 : cursor_.line;
            to.column = LineLength(to.line);
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // The view moves a page and the caret keeps its place in it.
            const int direction = event.key() == Qt::Key_PageUp ? -1 : 1;
            to.line = std::clamp<std::int64_t>(cursor_.line + direction * page, 0, lines_ - 1);
            to.column = std::min(cursor_.column, LineLength(to.line));
            QScrollBar* bar = verticalScrollBar();
            // The scroll bar holds the value inside its range, and ScrollToCaret below still
            // brings the caret into view.
            bar->setValue(bar->value() + direction * page);
            break;
        }
        default:
            return false;
    }
    cursor_ = to;
    // Without Shift the selection collapses onto the caret.
    if (!(event.modifiers() & Qt::ShiftModifier)) anchor_ = cursor_;
    ScrollToCaret();
    viewport()->update();
    return true;
}

// Scrolls by the least amount that shows the caret's line and its cell, margins included.
void HexDumpView::ScrollToCaret() {
    QScrollBar* v = verticalScrollBar();
    if (cursor_.line < v->value()) v->setValue(ClampToInt(cursor_.line));
    if (cursor_.line >= v->value() + VisibleLines())
        v->setValue(ClampToInt(cursor_.line - VisibleLines() + 1));
    QScrollBar* h = horizontalScrollBar();
    const std::int64_t left = cursor_.column * char_width_;  // margin included: column 0 is at 0
    // Example: column 200 with 8-pixel cells gives right = 201 * 8 + 4 = 1612, so a 1000-pixel
    // viewport at 0 scrolls to 612.
    const std::int64_t right = (cursor_.column + 1) * char_width_ + 2 * kMargin;
    if (left < h->value()) h->setValue(ClampToInt(left));
    if (right > h->value() + viewport()->width())
        h->setValue(ClampToInt(right - viewport()->width()));
}

void HexDumpView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Focus decides whether paintEvent draws the caret, so both focus changes repaint.
    viewport()->update();  // the caret shows
}

void HexDumpView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void HexDumpView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Copy is shown greyed out when nothing is selected; both actions call the same methods as the
    // keys.
    QAction* copy = menu.addAction(tr("Copy"), this, &HexDumpView::CopySelection);
    copy->setEnabled(HasSelection());
    menu.addAction(tr("Select All"), this, &HexDumpView::SelectAll);
    menu.exec(event->globalPos());
}

void HexDumpView::SelectAll() {
    // On an empty log there is nothing to select.
    if (lines_ == 0) return;
    anchor_ = {};
    // From the very start to after the last character of the last line.
    cursor_ = {lines_ - 1, LineLength(lines_ - 1)};
    viewport()->update();
}

// Lines are joined with '\n' between them but not after the last one. Example: "ABCDEFG" and
// "HIJK" selected from (0,4) to (1,3) give "EFG\nHIJ". Columns are cut to each line's length.
QString HexDumpView::SelectedText() const {
    if (!HasSelection()) return {};
    const TextPos begin = std::min(anchor_, cursor_);
    const TextPos end = std::max(anchor_, cursor_);
    std::string text;
    for (std::int64_t line = begin.line; line <= end.line; ++line) {
        line_buffer_.clear();
        log_.AppendHexLine(line_buffer_, static_cast<std::size_t>(line));
        const auto length = static_cast<std::int64_t>(line_buffer_.size());
        const std::int64_t from = std::min(line == begin.line ? begin.column : 0, length);
        const std::int64_t to = std::min(line == end.line ? end.column : length, length);
        if (to > from)
            text.append(line_buffer_, static_cast<std::size_t>(from),
                        static_cast<std::size_t>(to - from));
        if (line != end.line) text.push_back('\n');
    }
    // Latin-1, as in paintEvent, so every byte becomes one character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void HexDumpView::CopySelection() const {
    if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

}  // namespace okris
