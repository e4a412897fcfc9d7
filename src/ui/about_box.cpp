/*
 * Builds the Info window from fixed geometry: each child gets an object name and a rectangle in
 * twips converted to pixels, on a white background in the system's general font at 8.25 points.
 * The constructor creates the title, the framed version text, the grey word-wrapped disclaimer and
 * the drawn satellite picture once. showEvent then centres the window on its screen the first time
 * it appears.
 */
#include "ui/about_box.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include "ui/artwork.h"
#include "ui/form_layout.h"

namespace okris {
namespace {

constexpr char kDisclaimer[] =
    "This program is provided \"as is\", without warranty of any kind, express or implied, "
    "including the warranties of merchantability and fitness for a particular purpose. Its "
    "author is not liable for any damage or loss arising from its use, including decisions "
    "taken on the telemetry it shows.";

// The label is owned by `parent`, so Qt deletes it with the parent, and its rectangle is relative
// to that parent; that is why Label2's rectangle is measured inside the frame.
QLabel* AddLabel(QWidget* parent, const char* name, form::TwipRect rect, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(form::ToPixels(rect));
    return label;
}

}  // namespace

AboutBox::AboutBox(QWidget* main_window)
    : QWidget(main_window, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Info"));
    // Qt deletes the box when it closes, so each opening builds a fresh one and a pointer to it
    // must not be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(ProgramIcon());
    setFixedSize(form::kInfoClientAreaPx);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    QFont sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    sans.setPointSizeF(8.25);
    setFont(sans);

    QLabel* title =
        AddLabel(this, "Label1", form::kInfoLabel1, QStringLiteral("OKRIS Telemetry Decoder"));
    // A copy of the dialog font, so the title keeps the system family and changes only its size.
    QFont title_font = sans;
    title_font.setPointSizeF(13.5);
    title->setFont(title_font);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(form::ToPixels(form::kInfoFrame1));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    AddLabel(frame, "Label2", form::kInfoLabel2, QString::fromLatin1(kVersionText))
        ->setAlignment(Qt::AlignCenter);

    QLabel* disclaimer =
        AddLabel(this, "Label11", form::kInfoLabel11, QString::fromLatin1(kDisclaimer));
    disclaimer->setWordWrap(true);
    disclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette grey = disclaimer->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    disclaimer->setPalette(grey);

    // An empty label that carries only the pixmap, aligned top left so the picture starts at the
    // rectangle's origin.
    QLabel* picture = AddLabel(this, "Image1", form::kInfoImage1, {});
    picture->setPixmap(QPixmap::fromImage(SatellitePicture()));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void AboutBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centres only on the first show, so later shows of the same widget keep wherever the user
    // moved it; doing it here uses the screen the window is shown on.
    if (centred_) return;
    centred_ = true;
    // Moving by the screen's centre minus the window's own centre puts the window's middle there:
    // a 400 x 300 window on a 1920 x 1040 area goes to (960 - 199, 520 - 149). With no screen it
    // stays where Qt placed it.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

}  // namespace okris
