// The window's own questions and warnings behind functions, so tests answer them without a
// modal box blocking the run.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace okris {

struct MessageBoxes {
    // A warning with OK only: why a connect was refused, a capture that cannot be written, frames
    // lost on quit.
    std::function<void(QWidget* parent, const QString& text)> warn;
    // A Yes/No question, No the default; true: Yes.
    std::function<bool(QWidget* parent, const QString& question)> confirm;
};

// Unset parts become the real message boxes, captioned with the parent window's title.
MessageBoxes WithDefaultBoxes(MessageBoxes boxes);

}  // namespace okris
