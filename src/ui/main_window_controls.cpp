// The window's controls as the form laid them out: menus, the tab panel with the channels, and
// the chart, status line, counter and scroll bar below it.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>

#include <functional>
#include <utility>

#include "model/channel_chart.h"
#include "model/record_browser.h"
#include "ui/chart_view.h"
#include "ui/form_layout.h"
#include "ui/forward_indicator.h"
#include "ui/hex_dump_view.h"
#include "ui/live_indicator.h"
#include "ui/log_list_model.h"
#include "ui/log_list_view.h"
#include "ui/main_window.h"
#include "ui/tab_panel.h"
#include "ui/window_look.h"
#include "ui/windows1252.h"

namespace okris {
namespace {

// Tooltip for the "T" box (Check2), converted from Latin-1 where it is set.
constexpr char kChartAxisTip[] = "Time axis: reception time (UTC) instead of records";

// Gives each channel's control a distinct object name built from the array name and the index: for
// array "Text1" and channel 3 the result is "Text1(3)".
QString ControlName(const char* array, ChannelIndex i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(i);
}

// Names and places a widget in one step, converting the form's twip rectangle to pixels. It
// returns the same pointer, so creating, naming and placing fit in one expression.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, form::TwipRect rect) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(form::ToPixels(rect));
    return widget;
}

// A placed label in the bold 8.25-point sans font that the form's time and caption labels share.
QLabel* BoldLabel(QWidget* parent, const char* name, form::TwipRect rect) {
    QLabel* label = Place(new QLabel(parent), name, rect);
    label->setFont(SansFont(8.25, true));
    return label;
}

// The central widget: the form's size at first and at the least; growing, it has the controls
// below the tab panel placed again.
class ClientAreaWidget : public QWidget {
  public:
    // The form's client size is also the minimum, so the window can never shrink below the drawn
    // layout.
    explicit ClientAreaWidget(std::function<void(QSize)> resized) : resized_(std::move(resized)) {
        setMinimumSize(form::kClientAreaPx);
    }
    // Matching the minimum, so the window opens at exactly the drawn size.
    QSize sizeHint() const override { return form::kClientAreaPx; }

  protected:
    // The base handler runs first, then the callback gets the new size, and the controls below the
    // tab panel are placed again for it.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        resized_(event->size());
    }

  private:
    // Receives the client size on every resize. BuildClientArea points it at PlaceLowerControls.
    std::function<void(QSize)> resized_;
};

// `follower` is shown and hidden with `leader`: the snapshot, which leaves Check1 out of the
// picture, then leaves the box beside it out too.
class FollowsVisibility : public QObject {
  public:
    // Parented to the follower, so the filter is deleted with it. It watches the leader through an
    // event filter.
    FollowsVisibility(QWidget* leader, QWidget* follower)
        : QObject(follower), leader_(leader), follower_(follower) {
        leader->installEventFilter(this);
    }
    // ShowToParent and HideToParent arrive when the leader itself is shown or hidden, not when an
    // ancestor is. Returning false passes every event on to the leader unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == leader_ && event->type() == QEvent::ShowToParent) follower_->show();
        if (watched == leader_ && event->type() == QEvent::HideToParent) follower_->hide();
        return false;
    }

  private:
    QWidget* leader_;
    QWidget* follower_;
};

}  // namespace

void MainWindow::BuildClientArea() {
    // The resize callback may fire before BuildLowerControls has created chart_frame_.
    // PlaceLowerControls returns early in that case, so the order of the steps below is safe.
    auto* client = new ClientAreaWidget([this](QSize size) { PlaceLowerControls(size); });
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFont(SansFont(8.25));
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    // Menus come first: the menu bar takes its share of the window before the client area's
    // controls are made.
    BuildMenus();
    BuildTabs(client);
    BuildLowerControls(client);
    // Called directly because the client may already have its final size, and then no later resize
    // event would place these controls.
    PlaceLowerControls(client->size());
    // Below the client area, whose drawn layout has no room: the connection at a glance.
    live_indicator_ = new LiveIndicator(statusBar());
    // Permanent widgets sit at the right of the status bar, and temporary status messages do not
    // cover them.
    statusBar()->addPermanentWidget(live_indicator_);
    forward_indicator_ = new ForwardIndicator(statusBar());
    statusBar()->addPermanentWidget(forward_indicator_);
    // At first and at the least, the window is the menu bar, the client area as drawn and the
    // status bar.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
}

// Every action pushed into lockable_actions_ is collected in that list. The actions that other
// code also needs one by one are kept in their own members as well.
void MainWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);  // part of the window, as the fixed layout expects

    // The slot type is deduced, so any MainWindow member can be connected. Taking a QWidget lets
    // both a QMenu and the menu bar itself (Info) receive actions. Each action is owned by the
    // window.
    auto add_action = [this](QWidget* menu, const char* name, const char* text, auto slot) {
        auto* action = new QAction(QString::fromLatin1(text), this);
        action->setObjectName(QString::fromLatin1(name));
        menu->addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    lockable_actions_.push_back(
        add_action(file, "MnuOpenKissFile", "Open Kiss File", &MainWindow::OpenKissFileCommand));
    // Built by hand instead of through add_action. It starts disabled and is not put in
    // lockable_actions_.
    QAction* csv = new QAction(QStringLiteral("Open SatNOGS CSV"), this);
    csv->setObjectName(QStringLiteral("MnuOpenCSV"));
    csv->setEnabled(false);
    file->addAction(csv);
    connect(csv, &QAction::triggered, this, &MainWindow::OpenSatnogsCsvCommand);
    lockable_actions_.push_back(
        add_action(file, "MnuOpenAudio", "Open audio...", &MainWindow::OpenAudioCommand));
    connect_action_ = add_action(file, "MnuConnectKiss", "Connect to KISS TNC...",
                                 &MainWindow::ConnectKissCommand);
    lockable_actions_.push_back(connect_action_);
    listen_action_ =
        add_action(file, "MnuListenAudio", "Listen to audio input...", &MainWindow::ListenCommand);
    lockable_actions_.push_back(listen_action_);
    disconnect_action_ =
        add_action(file, "MnuDisconnect", "Disconnect", &MainWindow::DisconnectKiss);
    // Disconnect starts disabled; it is kept in disconnect_action_ and is not among the lockable
    // actions.
    disconnect_action_->setEnabled(false);
    station_action_ = add_action(file, "MnuStation", "Station and forwarding...",
                                 &MainWindow::StationSettingsCommand);
    lockable_actions_.push_back(station_action_);
    cancel_load_action_ =
        add_action(file, "MnuCancelLoad", "Cancel loading", &MainWindow::CancelLoad);
    // Escape reaches this action only while it is enabled, because Qt ignores the shortcuts of
    // disabled actions. It also starts disabled.
    cancel_load_action_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancel_load_action_->setEnabled(false);
    // QWidget::close, so Exit goes through the window's ordinary close handling.
    add_action(file, "MenuFileExit", "Exit", &MainWindow::close);

    QMenu* tlm = bar->addMenu(QStringLiteral("TLM File"));
    tlm->setObjectName(QStringLiteral("MnuSettings"));
    lockable_actions_.push_back(
        add_action(tlm, "WriteCSVFile", "Write CSV File", &MainWindow::WriteChannelTableCommand));
    lockable_actions_.push_back(add_action(tlm, "WriteTLMFile", "Write TLM File",
                                           &MainWindow::WriteTelemetryReportCommand));
    download_action_ = add_action(tlm, "MnuSatnogsDownload", "Download from SatNOGS DB...",
                                  &MainWindow::DownloadSatnogsCommand);
    lockable_actions_.push_back(download_action_);

    // Added to the bar itself, so Info is a top-level item that triggers at once, with no
    // drop-down.
    add_action(bar, "MnuInfo", "Info", &MainWindow::ShowAboutBox);
}

void MainWindow::BuildTabs(QWidget* client) {
    // The tab strip height is converted from form units to pixels before the panel is built.
    tabs_ = new TabPanel(form::Px(form::kTabStripHeight), client);
    Place(tabs_, "SSTab1", form::kTabPanel);
    // Filled by form::Page value rather than by the order of AddPage, so row.page and the named
    // lookups below find the right page.
    std::array<QWidget*, 4> pages{};
    pages[static_cast<int>(form::Page::Board1)] =
        tabs_->AddPage(FromWindows1252(TabCaption(Tab::Board1)));
    pages[static_cast<int>(form::Page::Board2)] =
        tabs_->AddPage(FromWindows1252(TabCaption(Tab::Board2)));
    pages[static_cast<int>(form::Page::FcCounterRadio)] =
        tabs_->AddPage(FromWindows1252(TabCaption(Tab::FcCounterRadio)));
    pages[static_cast<int>(form::Page::Hexdump)] = tabs_->AddPage(QStringLiteral("Hexdump"));
    // The style paints its pages a shade lighter; the form's grey lets a snapshot's transparent
    // colour reach inside the panel.
    for (QWidget* page : pages) {
        // Without auto-fill the explicit Window colour would not be painted over the style's
        // lighter page background.
        page->setAutoFillBackground(true);
        SetColour(page, QPalette::Window, kWindowGrey);
    }

    // Three palettes that differ only in Base: grey for Initial, white for NotSelected, pale
    // yellow (255,255,192) for Selected. They are stored at the enum's index, which is how
    // ShowChannels picks them by c.colour.
    const QPalette base = client->palette();
    for (auto colour :
         {ValueBoxColour::Initial, ValueBoxColour::NotSelected, ValueBoxColour::Selected}) {
        QPalette p = base;
        p.setColor(QPalette::Base, colour == ValueBoxColour::Initial       ? kWindowGrey
                                   : colour == ValueBoxColour::NotSelected ? QColor(Qt::white)
                                                                           : QColor(255, 255, 192));
        value_box_palettes_[static_cast<std::size_t>(colour)] = p;
    }

    // All option buttons form one exclusive group across the four tabs.
    option_group_ = new QButtonGroup(this);
    // One exclusive group spans all pages, so checking a channel on one tab unchecks whichever was
    // checked on any other tab.
    option_group_->setExclusive(true);
    for (ChannelIndex i = 0; i < kChannelCount; ++i) {
        // ChannelRowOf gives each channel its page and the twip rectangles of its option button,
        // value box and unit label.
        const form::ChannelRow row = form::ChannelRowOf(i);
        QWidget* page = pages[static_cast<std::size_t>(row.page)];
        ChannelWidgets& w = channels_[static_cast<std::size_t>(i)];
        w.option = new QRadioButton(QStringLiteral("Option1"), page);
        w.option->setObjectName(ControlName("Option1", i));
        w.option->setGeometry(form::ToPixels(row.option));
        // The button id is the channel index.
        option_group_->addButton(w.option, i);
        // clicked fires for the user's clicks but not for setChecked, so ShowChannels can check
        // buttons without calling OnOptionClicked again.
        connect(w.option, &QRadioButton::clicked, this, [this, i] { OnOptionClicked(i); });

        w.value_box = new QLineEdit(page);
        w.value_box->setObjectName(ControlName("Text1", i));
        w.value_box->setGeometry(form::ToPixels(row.value_box));
        w.value_box->setReadOnly(true);
        // Every value box starts with the palette at index 0. Later ShowChannels switches it only
        // when the channel's colour differs from the one remembered in shown_.
        w.value_box->setPalette(value_box_palettes_[0]);
        // No text margins, so values use the box's full width.
        w.value_box->setTextMargins(0, 0, 0, 0);
        w.value_box->setFont(DisplayFont());
        w.value_box->setFocusPolicy(Qt::NoFocus);  // a display: no focus frame, no tab stop

        w.unit_label = new QLabel(page);
        w.unit_label->setObjectName(ControlName("Label2", i));
        w.unit_label->setGeometry(form::ToPixels(row.unit_label));
    }

    QWidget* board1 = pages[static_cast<int>(form::Page::Board1)];
    QWidget* board2 = pages[static_cast<int>(form::Page::Board2)];
    // Bold time captions: two on each board page. Their text comes later from ShowDisplayState.
    pwr1_time_label_ = BoldLabel(board1, "Label4", form::kLabel4);
    acb1_time_label_ = BoldLabel(board1, "Label7", form::kLabel7);
    pwr2_time_label_ = BoldLabel(board2, "Label9", form::kLabel9);
    acb2_time_label_ = BoldLabel(board2, "Label8", form::kLabel8);

    // Both the log list and the hex dump read session_.display.log. ShowDisplayState refreshes
    // both on every call.
    log_model_ = new LogListModel(session_.display.log, this);
    log_list_ = Place(new LogListView(pages[static_cast<int>(form::Page::FcCounterRadio)]), "List5",
                      form::kList5);
    log_list_->setModel(log_model_);
    log_list_->setFont(FixedFont());
    log_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A read-only list with at most one selected line.
    log_list_->setSelectionMode(QAbstractItemView::SingleSelection);
    SetColour(log_list_, QPalette::Base, kWindowGrey);

    hex_dump_ =
        Place(new HexDumpView(session_.display.log, pages[static_cast<int>(form::Page::Hexdump)]),
              "Text5", form::kText5);
    hex_dump_->setFont(FixedFont());
}

void MainWindow::BuildLowerControls(QWidget* client) {
    // These start at the form's fixed positions. PlaceLowerControls later moves every control it
    // handles according to the client size; Label5 and Label6 keep their drawn places.
    chart_time_span_label_ = BoldLabel(client, "Label5", form::kLabel5);
    identification_label_ = BoldLabel(client, "Label6", form::kLabel6);
    // The satellite identification is drawn in pure blue.
    SetColour(identification_label_, QPalette::WindowText, QColor(0, 0, 255));
    reception_time_label_ = BoldLabel(client, "Label3", form::kLabel3);
    reception_time_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    chart_frame_ = Place(new QGroupBox(client), "Frame1", form::kFrame1);
    chart_frame_->setFont(SansFont(9.75, true));
    // The chart is created before the two check boxes, so their raise() puts them on top of it
    // inside the frame.
    chart_ = CreateChartView(chart_frame_);
    chart_style_box_ =
        Place(new QCheckBox(QStringLiteral("B"), chart_frame_), "Check1", form::kCheck1);
    chart_style_box_->setFont(SansFont(8.25));
    // Room for the "B" beside the box within the narrow width.
    chart_style_box_->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    // Ticked at first. ShowDisplayState later sets it from d.chart_as_bars with signals blocked.
    chart_style_box_->setChecked(true);
    chart_style_box_->raise();  // over the chart's lower right corner
    // clicked is emitted only for the user's toggles, never for the setChecked calls in
    // ShowDisplayState.
    connect(chart_style_box_, &QCheckBox::clicked, this, &MainWindow::OnChartStyleClicked);
    chart_axis_box_ =
        Place(new QCheckBox(QStringLiteral("T"), chart_frame_), "Check2", form::kCheck2);
    chart_axis_box_->setFont(SansFont(8.25));
    chart_axis_box_->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    chart_axis_box_->setToolTip(QString::fromLatin1(kChartAxisTip));
    chart_axis_box_->raise();
    // The filter is owned by the axis box. The axis box shows and hides together with the style
    // box, so hiding Check1 hides Check2 too.
    new FollowsVisibility(chart_style_box_, chart_axis_box_);
    connect(chart_axis_box_, &QCheckBox::clicked, this, &MainWindow::OnChartAxisClicked);

    snapshot_button_ =
        Place(new QPushButton(QStringLiteral("S"), client), "Command1", form::kCommand1);
    // The "S" button saves a snapshot. ShowDisplayState shows and hides it from
    // d.snapshot_button_visible.
    connect(snapshot_button_, &QPushButton::clicked, this, &MainWindow::SaveSnapshot);

    status_line_ = Place(new QLineEdit(client), "Text4", form::kText4);
    status_line_->setReadOnly(true);
    status_line_->setFrame(false);
    // Grey text on window grey with no frame: a read-only status line that looks like part of the
    // form.
    SetColour(status_line_, QPalette::Text, QColor(128, 128, 128));
    SetColour(status_line_, QPalette::Base, kWindowGrey);

    record_counter_ = Place(new QLineEdit(client), "Text2", form::kText2);
    record_counter_->setReadOnly(true);
    record_counter_->setFrame(false);
    record_counter_->setAlignment(Qt::AlignRight);
    record_counter_->setFont(DisplayFont());
    // The counter's text colour comes from the application palette used for QMenu, not from the
    // client's palette.
    SetColour(record_counter_, QPalette::Text,
              QApplication::palette("QMenu").color(QPalette::WindowText));
    SetColour(record_counter_, QPalette::Base, kWindowGrey);

    record_scroll_bar_ = Place(new QScrollBar(Qt::Horizontal, client), "HScroll1", form::kHScroll1);
    // Only a finished move counts: arrows, track clicks and the thumb let go, not dragging.
    record_scroll_bar_->setTracking(false);
    // Arrow steps move one record; clicks in the track move ten.
    record_scroll_bar_->setSingleStep(1);
    record_scroll_bar_->setPageStep(10);
    // With tracking off, this fires on arrow and page steps and when the thumb is released. The
    // setValue calls in ShowDisplayState run with signals blocked, so only the user's moves reach
    // OnScrollChanged.
    connect(record_scroll_bar_, &QScrollBar::valueChanged, this, &MainWindow::OnScrollChanged);

    // Text2 comes first in the focus order.
    setTabOrder(record_counter_, record_scroll_bar_);
}

// All the rectangles come from form::LowerControlRectsFor for the current client size. The chart's
// rectangle is set separately from its frame's.
void MainWindow::PlaceLowerControls(QSize client) {
    if (chart_frame_ == nullptr) return;  // called while the client area is being made
    const form::LowerControlRects r = form::LowerControlRectsFor(client);
    reception_time_label_->setGeometry(r.label3);
    chart_frame_->setGeometry(r.frame1);
    chart_->setGeometry(r.ms_chart1);
    chart_style_box_->setGeometry(r.check1);
    chart_axis_box_->setGeometry(r.check2);
    snapshot_button_->setGeometry(r.command1);
    // The status text is fitted to the field's width, so it is cut again from shown_.status_line,
    // the full text last shown, but only when the geometry actually changed.
    if (status_line_->geometry() != r.text4) {
        status_line_->setGeometry(r.text4);
        ShowStatusText(*status_line_, shown_.status_line);  // cut anew for its new width
    }
    record_counter_->setGeometry(r.text2);
    record_scroll_bar_->setGeometry(r.hscroll1);
}

ChartView* MainWindow::CreateChartView(QWidget* frame) {
    // The chart is a child of the frame and starts at the form's MSChart1 rectangle.
    auto* chart = Place(new ChartView(frame), "MSChart1", form::kMSChart1);
    // A click on a bar or point shows that record, as moving the scroll bar there would.
    connect(chart, &ChartView::recordClicked, this, [this](qint64 record) {
        // After ScrollTo, ShowDisplayState sets the scroll bar to the new position with its
        // signals blocked, so OnScrollChanged does not run a second time.
        ScrollTo(session_, record);
        ShowDisplayState();
    });
    // Range, image-saving and data-saving requests from the chart go straight to the window's
    // commands.
    connect(chart, &ChartView::rangeRequested, this, &MainWindow::ChartRangeCommand);
    connect(chart, &ChartView::saveImageRequested, this, &MainWindow::SaveChartImageCommand);
    connect(chart, &ChartView::saveDataRequested, this, &MainWindow::SaveChartDataCommand);
    connect(chart, &ChartView::satellitesChosen, this,
            [this](bool okris_a, bool okris_b, bool others) {
                // The three flags keep their order: OKRIS-A, OKRIS-B, then others. The display is
                // then refreshed, and it re-renders the chart only if its revision changed.
                SetChartSatellites(session_, {okris_a, okris_b, others});
                ShowDisplayState();
            });
    return chart;
}

}  // namespace okris
