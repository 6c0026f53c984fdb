// The progress bar takes any unsigned 32-bit maximum and position and shows their fraction.
#include <QCoreApplication>
#include <QProgressBar>

#include "EventLoopHelpers.h"
#include "platform/components/Form.h"

namespace {

class ProgressBarTest : public ErrorBoxTest {
protected:
    // The bar is brought up to date on the next turn of the event loop.
    int Shown() const
    {
        QCoreApplication::processEvents();
        return bar->value() - bar->minimum();
    }
    int Full() const { return bar->maximum() - bar->minimum(); }

    TForm form;
    TProgressBar progress{&form};
    QProgressBar* bar = qobject_cast<QProgressBar*>(progress.Widget());
};

TEST_F(ProgressBarTest, StartsAtZeroOfOneHundred)
{
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(progress.Min(), 0u);
    EXPECT_EQ(progress.Max(), 100u);
    EXPECT_EQ(progress.Position(), 0u);
    EXPECT_EQ(progress.Step(), 1);
    EXPECT_EQ(Shown(), 0);
}

TEST_F(ProgressBarTest, ShowsTheFractionOfAnyValues)
{
    struct Row {
        uint32_t max, position;
        double fraction;
    };
    const std::vector<Row> table{
        {100, 0, 0.0},
        {100, 50, 0.5},
        {100, 100, 1.0},
        {4, 1, 0.25},
        {0, 0, 0.0},                       // empty, not busy
        {0, 7, 0.0},
        {10, 11, 1.0},                     // above the maximum: full
        {10, 0xFFFFFFFFu, 1.0},
        {0x80000000u, 0x40000000u, 0.5},   // values of 2^31 and above
        {0xFFFFFFFFu, 0x80000000u, 0x80000000u / 4294967295.0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 1.0},
        {3, 1, 1.0 / 3},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << row.position << " of " << row.max);
        progress.SetMax(row.max);
        progress.SetPosition(row.position);
        EXPECT_EQ(progress.Max(), row.max);
        EXPECT_EQ(progress.Position(), row.position);
        EXPECT_DOUBLE_EQ(progress.Fraction(), row.fraction);
        EXPECT_NEAR(static_cast<double>(Shown()) / Full(), row.fraction, 0.5 / Full());
        // A range of 0..0 would make Qt show a busy indicator.
        EXPECT_LT(bar->minimum(), bar->maximum());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ProgressBarTest, NewMaximumKeepsThePositionAndRescales)
{
    progress.SetPosition(50);
    progress.SetMax(200);
    EXPECT_EQ(progress.Position(), 50u);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 0.25);
    EXPECT_EQ(Shown(), Full() / 4);
}

}  // namespace
