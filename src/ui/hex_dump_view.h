// Text5, the hex dump: one line per decoded frame, painted straight from the decoder's log.
// Only the lines in sight are formed, so 100,000 frames of 800-odd characters scroll as fast
// as ten. Read-only: an editable text box cannot hold that much text and stay responsive, and
// nothing ever reads edits back. The user can still select (mouse, Shift+click, Ctrl+A) and copy.
#pragma once

#include <QAbstractScrollArea>

#include <cstdint>
#include <string>

#include "model/decoded_frame_log.h"

namespace okris {

class HexDumpView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    struct TextPos {
        std::int64_t line = 0;
        std::int64_t column = 0;
        friend auto operator<=>(const TextPos&, const TextPos&) = default;
    };

    explicit HexDumpView(const DecodedFrameLog& log, QWidget* parent = nullptr);

    // Takes in the lines the decoder added since the last call, or a new log after a clear.
    void Refresh();

    std::int64_t LineCount() const { return lines_; }
    std::int64_t FirstVisibleLine() const;
    // Where keys and Shift+click extend the selection from.
    TextPos Caret() const { return cursor_; }
    QString SelectedText() const;
    void SelectAll();
    void CopySelection() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Home/End: start/end of the caret's line; with Ctrl, of the dump. Page Up/Down: a page of
    // lines. Shift extends the selection; the view follows the caret.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void UpdateMetrics();
    void UpdateScrollBars();
    int VisibleLines() const;
    TextPos PosAt(QPoint viewport_point) const;
    std::int64_t LineLength(std::int64_t line) const;
    bool HasSelection() const { return anchor_ != cursor_; }
    bool MoveCaret(const QKeyEvent& event);
    void ScrollToCaret();

    const DecodedFrameLog& log_;
    std::int64_t lines_ = 0;
    std::int64_t longest_line_ = 0;  // in characters
    std::uint64_t generation_ = 0;
    int char_width_ = 1;
    int line_height_ = 1;
    TextPos anchor_;
    TextPos cursor_;
    bool selecting_ = false;
    mutable std::string line_buffer_;
};

}  // namespace okris
