// A channel's shown value: the decimals its scale and offset need, never float noise.
#include <gtest/gtest.h>

#include "records/ChannelValueText.h"

namespace {

ChannelSetting Scaled(double scale, double offset = 0, const char* unit = "",
                      int decimals = ChannelSetting::AutomaticDecimals)
{
    ChannelSetting setting;
    setting.decimals = decimals;
    setting.scale = scale;
    setting.offset = offset;
    setting.unit = unit;
    return setting;
}

TEST(ChannelValueTextTest, ValuesHaveTheDecimalsTheirScaleNeeds)
{
    const struct {
        ChannelSetting setting;
        uint32_t raw;
        const char* value;
        int64_t change;
        const char* changeText;
    } cases[] = {
        {Scaled(1), 4294967295u, "4294967295", -4294967295LL, "-4294967295"},
        {Scaled(0.0025), 3, "0.0075", 3, "+0.0075"},      // 3 x 0.0025 in binary is 0.00750000001
        {Scaled(0.1), 7, "0.7", -7, "-0.7"},
        {Scaled(2), 21, "42", 0, "0"},
        {Scaled(1, -40), 50, "10", 1, "+1"},              // the offset cancels out of a change
        {Scaled(1, 0.5), 2, "2.5", 2, "+2"},
        {Scaled(1.0 / 3600), 1, "0.0003", 3600, "+1.0000"},  // one count moves the last digit
        {Scaled(1.0 / 3600), 14400, "4.0000", -1, "-0.0003"},
        {Scaled(-0.5), 3, "-1.5", 3, "-1.5"},
        {Scaled(0.001), 0, "0.000", 0, "0.000"},             // never "-0.000"
        // The user's decimals win over those the scale needs, raw counts too.
        {Scaled(1.0 / 3600, 0, "h", 1), 14400, "4.0", 3600, "+1.0"},
        {Scaled(1.0 / 3600, 0, "h", 0), 6000, "2", -1, "0"},
        {Scaled(1, 0, "", 2), 12345, "12345.00", -1, "-1.00"},
        {Scaled(0.0025, 0, "", 9), 3, "0.007500000", 3, "+0.007500000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelValueText(c.setting, c.raw), c.value) << c.setting.scale << " x " << c.raw;
        EXPECT_EQ(ChannelChangeText(c.setting, c.change), c.changeText) << c.setting.scale << " x " << c.change;
    }
    EXPECT_EQ(WithUnit("4.0000", Scaled(1.0 / 3600, 0, "h")), "4.0000 h");
    EXPECT_EQ(WithUnit("4", Scaled(1)), "4");
}

}  // namespace
