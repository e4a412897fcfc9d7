// The window's own questions and warnings behind functions, so tests answer them without a
// modal box blocking the run; and notices, which wait for no answer.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace okris {

struct MessageBoxes {
    // A warning with OK only: why a connect was refused, why frames could not be saved.
    std::function<void(QWidget* parent, const QString& text)> warn;
    // A Yes/No question, No the default; true: Yes.
    std::function<bool(QWidget* parent, const QString& question)> confirm;
    // A question with these answers, the first the default: the index of the one chosen, -1
    // when the box was closed without one.
    std::function<int(QWidget* parent, const QString& question, const QStringList& answers)> choose;
};

// Unset parts become the real message boxes, captioned with the parent window's title.
MessageBoxes WithDefaultBoxes(MessageBoxes boxes);

// A warning that holds nothing up: it stays beside `parent`, which goes on working, until the
// user closes it or CloseNotice does. A notice of the same `name` that is open takes the new
// text. Tests find it as the QMessageBox child `name` of `parent`, visible while open.
void ShowNotice(QWidget* parent, const QString& name, const QString& text);
void CloseNotice(QWidget* parent, const QString& name);

}  // namespace okris
