#include "ui/message_boxes.h"

#include <QMessageBox>
#include <QWidget>

namespace okris {
namespace {

QString CaptionOf(QWidget* parent) {
    return parent ? parent->window()->windowTitle() : QString();
}

void WarningBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, CaptionOf(parent), text, QMessageBox::Ok, parent);
    box.exec();
}

bool QuestionBox(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, CaptionOf(parent), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

MessageBoxes WithDefaultBoxes(MessageBoxes boxes) {
    if (!boxes.warn) boxes.warn = WarningBox;
    if (!boxes.confirm) boxes.confirm = QuestionBox;
    return boxes;
}

}  // namespace okris
