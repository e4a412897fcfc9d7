// The value boxes and the record counter show the widest texts they can get whole, or carry the
// whole text in their tooltip; whichever fonts the machine has, one of the two holds.
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <cmath>
#include <limits>

#include "model/display_forms.h"
#include "ui/text_fit.h"
#include "ui_test_support.h"

using namespace okris;
using namespace okris::testing;

namespace {

// QLineEdit's rule: the text scrolls once its natural width, rounded, plus one pixel for the
// cursor exceeds the style's contents rectangle less the text margins and 2 pixels either side.
bool ShowsWhole(const QLineEdit* box, const QString& text) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->contentsRect();
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const int room =
        contents.width() - box->textMargins().left() - box->textMargins().right() - 2 * 2;
    QTextLayout layout(text, box->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();  // lays the line out at its natural width
    const double width = line.naturalTextWidth();
    return std::lround(width) + 1 <= room;
}

// Whole in the box and no tooltip, or cut and the whole text in the tooltip.
void VerifyShownOrCarried(const QLineEdit* box, const QString& text) {
    QCOMPARE(box->text(), text);
    if (ShowsWhole(box, text))
        QVERIFY2(box->toolTip().isEmpty(), qPrintable(box->objectName() + ": " + text));
    else
        QCOMPARE(box->toolTip(), text);
}

// Whole and no tooltip; or its start and an ellipsis, shown whole, with the whole text in the
// tooltip.
void VerifyShownOrCutAtTheEnd(const QLineEdit* box, const QString& text) {
    if (ShowsWhole(box, text)) {
        QCOMPARE(box->text(), text);
        QVERIFY2(box->toolTip().isEmpty(), qPrintable(box->toolTip()));
        return;
    }
    const QString shown = box->text();
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.size() > 1 && text.startsWith(shown.chopped(1)), qPrintable(shown));
    QVERIFY2(ShowsWhole(box, shown), qPrintable(shown));
    QCOMPARE(box->cursorPosition(), 0);
    QCOMPARE(box->toolTip(), text);
}

// `start`, then path steps until the text is `overflow` pixels wider than the box's room, as the
// box's own font lays it out.
QString TextOverflowing(const QLineEdit* box, const QString& start, int overflow) {
    const int room = TextRoom(*box);
    QString text = start;
    for (int k = 0; TextWidthUsed(box->font(), text) <= room + overflow; ++k)
        text += QStringLiteral("/pass %1").arg(k);
    return text;
}

enum class Extreme { Lowest, Highest, Zero };

std::int64_t RawAt(FieldWidth width, Extreme extreme) {
    if (extreme == Extreme::Zero) return 0;
    const bool low = extreme == Extreme::Lowest;
    switch (width) {
        case FieldWidth::UInt8:
            return low ? 0 : 255;
        case FieldWidth::Int16:
            return low ? -32768 : 32767;
        case FieldWidth::UInt32:
            break;
    }
    return low ? 0 : std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

class TextFitTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<MainWindow>(SetupIn(dir_.path()));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void valueBoxesShowTheirWidestValuesOrCarryThem_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<int>("extreme");
        QTest::newRow("lowest raw fields, point") << '.' << int(Extreme::Lowest);
        QTest::newRow("highest raw fields, point") << '.' << int(Extreme::Highest);
        QTest::newRow("lowest raw fields, comma") << ',' << int(Extreme::Lowest);
        QTest::newRow("highest raw fields, comma") << ',' << int(Extreme::Highest);
    }
    void valueBoxesShowTheirWidestValuesOrCarryThem() {
        QFETCH(char, separator);
        QFETCH(int, extreme);
        window_->session().decimal_separator = separator;
        // Record 1 holds the row's extremes, record 2 zeros: short values drop the tooltip.
        std::vector<TestBeacon> beacons = NumberedBeacons(2);
        for (ChannelIndex i = 0; i < kChannelCount; ++i) {
            const FieldWidth width = ChannelAt(i).field.width;
            beacons[0].content.raw[std::size_t(i)] = RawAt(width, Extreme(extreme));
            beacons[1].content.raw[std::size_t(i)] = RawAt(width, Extreme::Zero);
        }
        const QString path = dir_.filePath(QStringLiteral("extremes.kss"));
        QVERIFY(!WriteFile(path, CaptureBytes(beacons)).isEmpty());
        QVERIFY(OpenAndWait(*window_, {path.toStdString()}));

        for (const Extreme shown : {Extreme(extreme), Extreme::Zero}) {
            Find<QScrollBar>(window_.get(), "HScroll1")->setValue(shown == Extreme::Zero ? 2 : 1);
            for (ChannelIndex i = 0; i < kChannelCount; ++i) {
                const FrameField& field = ChannelAt(i).field;
                const std::string value = FormatValue(
                    i, ScaledValue(field, double(RawAt(field.width, shown))), separator);
                const auto* box = Find<QLineEdit>(window_.get(), Indexed("Text1", i));
                VerifyShownOrCarried(box, QString::fromLatin1(value));
                if (shown == Extreme::Zero) QVERIFY(box->toolTip().isEmpty());
            }
        }
    }

    void emptyValueBoxesCarryNoTooltip() {
        for (ChannelIndex i = 0; i < kChannelCount; ++i) {
            const auto* box = Find<QLineEdit>(window_.get(), Indexed("Text1", i));
            QVERIFY(box->text().isEmpty());
            QVERIFY(box->toolTip().isEmpty());
        }
    }

    void recordCounterShowsItsWidestTextsOrCarriesThem_data() {
        QTest::addColumn<QString>("counter");
        for (const char* counter :
             {"#1 / 1", "#9 / 9", "#99 / 99", "#778 / 2000", "#1704 / 2000", "#9999 / 9999",
              "#99999 / 99999", "#100000 / 100000", "#999999 / 999999", "#1000000 / 1000000"})
            QTest::newRow(counter) << QString::fromLatin1(counter);
    }
    void recordCounterShowsItsWidestTextsOrCarriesThem() {
        QFETCH(QString, counter);
        auto* text2 = Find<QLineEdit>(window_.get(), "Text2");
        // After the widest counter, so a tooltip left over from it would show.
        for (const QString& shown : {QStringLiteral("#1000000 / 1000000"), counter}) {
            window_->session().display.record_counter = shown.toStdString();
            window_->ShowDisplayState();
            VerifyShownOrCarried(text2, shown);
        }
    }

    // A loaded capture's counter through the core: its position in front when the box cuts it.
    void recordCounterOfALoadShowsItsStart() {
        const QString path = dir_.filePath(QStringLiteral("twelve.kss"));
        QVERIFY(!WriteFile(path, CaptureBytes(NumberedBeacons(12))).isEmpty());
        QVERIFY(OpenAndWait(*window_, {path.toStdString()}));
        Find<QScrollBar>(window_.get(), "HScroll1")->setValue(12);
        auto* text2 = Find<QLineEdit>(window_.get(), "Text2");
        VerifyShownOrCarried(text2, QStringLiteral("#12 / 12"));
        QCOMPARE(text2->cursorPosition(), 0);
    }

    // Wider than the box, the text shows its start, cut with an ellipsis, at every width the
    // window takes, and the tooltip has all of it.
    void statusLineShowsItsStartAndCarriesTheWhole_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("overflow");  // pixels beyond the room at the window's least width
        const QString refused = QStringLiteral("not connected: cannot create a capture file in ");
        QTest::newRow("fits") << QStringLiteral("disconnected; ") << -100;
        QTest::newRow("a little too wide") << refused << 8;
        QTest::newRow("fits only a wide window") << refused << 300;
        QTest::newRow("non-Latin path")
            << QStringLiteral("recording into /home/\u0441\u0442\u0430\u043d\u0446\u0438\u044f")
            << 200;
    }
    void statusLineShowsItsStartAndCarriesTheWhole() {
        QFETCH(QString, start);
        QFETCH(int, overflow);
        auto* text4 = Find<QLineEdit>(window_.get(), "Text4");
        const QString text = TextOverflowing(text4, start, overflow);
        QCOMPARE(ShowsWhole(text4, text), overflow < 0);
        window_->session().display.status_line = text.toStdString();
        window_->ShowDisplayState();
        VerifyShownOrCutAtTheEnd(text4, text);
        if (QTest::currentTestFailed()) return;

        // The line shares the extra width with the scroll bar: half of it is more than enough.
        const QSize least = window_->size();
        const int room = TextRoom(*text4);
        window_->resize(least + QSize(2 * overflow + 200, 0));
        QTRY_VERIFY(TextRoom(*text4) > room + overflow);
        QVERIFY(ShowsWhole(text4, text));
        VerifyShownOrCutAtTheEnd(text4, text);
        if (QTest::currentTestFailed()) return;

        window_->resize(least);
        QTRY_COMPARE(TextRoom(*text4), room);
        VerifyShownOrCutAtTheEnd(text4, text);
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
};

OKRIS_UI_TEST_MAIN(TextFitTest)
#include "test_text_fit.moc"
