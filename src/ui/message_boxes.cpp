/*
 * Provides the default modal boxes behind MessageBoxes and the non-modal notices. WithDefaultBoxes
 * fills only the unset members with WarningBox, QuestionBox and ChoiceBox, each run with exec()
 * and captioned with the title of the parent's top-level window. A notice is found again by its
 * object name among the parent's direct children, so ShowNotice reuses an open or hidden box
 * instead of stacking a second one, and CloseNotice hides it.
 */
#include "ui/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace okris {
namespace {

// With no parent the caption is empty.
QString CaptionOf(QWidget* parent) {
    return parent ? parent->window()->windowTitle() : QString();
}

void WarningBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, CaptionOf(parent), text, QMessageBox::Ok, parent);
    box.exec();
}

// No is the default, so Enter answers No. The result is true only for Yes.
bool QuestionBox(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, CaptionOf(parent), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Each answer's button is kept in order. indexOf returns -1 if the clicked button is none of them.
// With answers {"Keep", "Discard"}, clicking Discard returns 1.
int ChoiceBox(QWidget* parent, const QString& question, const QStringList& answers) {
    QMessageBox box(QMessageBox::Warning, CaptionOf(parent), question, QMessageBox::NoButton,
                    parent);
    QList<QAbstractButton*> buttons;
    // No answer has the reject role: the box has no escape and is closed only by an answer.
    for (const QString& answer : answers) buttons << box.addButton(answer, QMessageBox::AcceptRole);
    // The first answer is the default. With no answers, the box has no buttons at all.
    if (!buttons.isEmpty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

// Only the parent's direct children are searched, so a notice of the same name under another
// widget is not found.
QMessageBox* NoticeOf(QWidget* parent, const QString& name) {
    return parent->findChild<QMessageBox*>(name, Qt::FindDirectChildrenOnly);
}

}  // namespace

MessageBoxes WithDefaultBoxes(MessageBoxes boxes) {
    if (!boxes.warn) boxes.warn = WarningBox;
    if (!boxes.confirm) boxes.confirm = QuestionBox;
    if (!boxes.choose) boxes.choose = ChoiceBox;
    return boxes;
}

// An existing box, open or hidden, is reused with the new text. Otherwise a non-modal box named
// `name` is created and owned by parent.
void ShowNotice(QWidget* parent, const QString& name, const QString& text) {
    QMessageBox* box = NoticeOf(parent, name);
    if (!box) {
        box =
            new QMessageBox(QMessageBox::Warning, CaptionOf(parent), text, QMessageBox::Ok, parent);
        box->setObjectName(name);
        box->setWindowModality(Qt::NonModal);  // a message box is modal unless told otherwise
    }
    box->setText(text);
    box->show();
}

void CloseNotice(QWidget* parent, const QString& name) {
    // Kept, hidden, for the next time: as when the user closes it.
    if (QMessageBox* box = NoticeOf(parent, name)) box->close();
}

}  // namespace okris
