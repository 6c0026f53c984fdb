// The window's captions on a scaled display. CTest runs this program once per scale
// (QT_SCALE_FACTOR 1.25, 1.5 and 2): a scale is fixed for the whole process.
#include <QApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

#include "support/FormFixture.h"

namespace {

struct Ink {
    int extent = 0;   // from the first to the last column with ink, device pixels
    int columns = 0;  // columns with ink
};

// The dark pixels of `area` (logical pixels) of the widget's drawing.
Ink InkIn(QWidget* widget, const QRect& area)
{
    const QImage image = widget->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    Ink ink;
    int first = -1;
    for (int x = 0; x < image.width(); ++x) {
        bool dark = false;
        for (int y = 0; y < image.height() && !dark; ++y)
            dark = qGray(image.pixel(x, y)) < 110;
        if (!dark)
            continue;
        first = first < 0 ? x : first;
        ink.extent = x - first + 1;
        ++ink.columns;
    }
    return ink;
}

QRect GroupBoxTitle(QGroupBox* box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.lineWidth = 1;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
}

class CaptionScaleTest : public FormFixture {};

TEST_F(CaptionScaleTest, EveryCaptionIsDrawnAsItsWordsAtTheDisplaysScale)
{
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    ASSERT_GT(scale, 1.0) << "run with QT_SCALE_FACTOR set";
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    ASSERT_DOUBLE_EQ(form->Widget()->devicePixelRatioF(), scale);

    TForm1& f = *form;
    std::vector<std::pair<QWidget*, QRect>> captions;
    for (TLabel* label : {f.Label1.get(), f.Label2.get(), f.Label3.get(), f.Label4.get(), f.Label5.get(),
                          f.Label6.get(), f.Label7.get(), f.Label8.get(), f.Label9.get(), f.Label10.get(),
                          f.Label11.get()})
        captions.emplace_back(label->Widget(), label->Widget()->rect());
    for (TGroupBox* box : {f.GroupBox1.get(), f.GroupBox2.get()}) {
        auto* widget = static_cast<QGroupBox*>(box->Widget());
        captions.emplace_back(widget, GroupBoxTitle(widget));
    }
    // Inside the button's bevel.
    QWidget* connect = f.bt_connect->Widget();
    captions.emplace_back(connect, connect->rect().adjusted(4, 4, -4, -4));

    for (const auto& [widget, area] : captions) {
        const QString text = qobject_cast<QLabel*>(widget)        ? qobject_cast<QLabel*>(widget)->text()
                             : qobject_cast<QGroupBox*>(widget)   ? qobject_cast<QGroupBox*>(widget)->title()
                                                                  : qobject_cast<QPushButton*>(widget)->text();
        SCOPED_TRACE(text.toStdString());
        const double width = QFontMetricsF(widget->font()).horizontalAdvance(text) * scale;
        const Ink ink = InkIn(widget, area);
        // The caption spans its text's width...
        EXPECT_GT(ink.extent, 0.85 * width);
        EXPECT_LT(ink.extent, 1.05 * width);
        // ...and its letters fill it, as letters drawn at the scale do (three quarters and more
        // of the width). Letters of an unscaled bitmap face, set apart at the scale's places,
        // leave two thirds of it and less blank.
        EXPECT_GT(ink.columns, 0.7 * width) << ink.columns << " columns with ink of " << width;
    }
}

}  // namespace
