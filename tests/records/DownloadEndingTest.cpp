// Every ending in words with its count, as the earlier downloads, Open Archive and the
// archive's status say it, and the archive's keys read back to the same ending.
#include <gtest/gtest.h>

#include "records/DownloadEnding.h"

namespace {

// The count goes into the words only for the three endings that carry one: by the logger, no
// answer and by the user. The others leave it out, so the Error row's 3 appears nowhere. The text
// is used for ConnectionFailed and Error alone: a refusal is just "refused" even when a reason is
// given.
TEST(DownloadEndingTest, EachEndingIsWordedWithItsCountOrReason)
{
    // Commas part the thousands, so 999 stays bare while 1234567 becomes 1,234,567. Only a count
    // of exactly 1 takes the singular; 0 is plural.
    const struct {
        DownloadEnding ending;
        const char* text;
        int64_t dataSets;
        const char* words;
    } cases[] = {
        {DownloadEnding::ClosedByLogger, "", 200000, "ended by the logger: 200,000 data sets"},
        {DownloadEnding::ClosedByLogger, "", 1, "ended by the logger: 1 data set"},
        {DownloadEnding::ClosedByLogger, "", 0, "ended by the logger: 0 data sets"},
        {DownloadEnding::NoAnswer, "", 1234, "no answer after 1,234 data sets"},
        {DownloadEnding::NoAnswer, "", 1234567, "no answer after 1,234,567 data sets"},
        {DownloadEnding::StoppedByUser, "", 5, "stopped by the user: 5 data sets"},
        {DownloadEnding::StoppedByUser, "", 999, "stopped by the user: 999 data sets"},
        {DownloadEnding::Refused, "Connection refused", 0, "refused"},
        {DownloadEnding::ConnectionFailed, "Network unreachable", 0, "connection failed: Network unreachable"},
        {DownloadEnding::ConnectionFailed, "", 0, "connection failed"},
        {DownloadEnding::AccessDenied, "", 0, "access denied"},
        {DownloadEnding::Error, "'abc' is not a valid port", 3, "error: 'abc' is not a valid port"},
        {DownloadEnding::None, "", 7, "not ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(DownloadEndText(c.ending, c.text, c.dataSets), c.words);
    }
}

TEST(DownloadEndingTest, EveryEndingsKeyReadsBackToItAndNoneHasNoKey)
{
    // The endings are listed by hand, so a new one is tested only once it is added here.
    for (const DownloadEnding ending :
         {DownloadEnding::ClosedByLogger, DownloadEnding::NoAnswer, DownloadEnding::Refused,
          DownloadEnding::ConnectionFailed, DownloadEnding::AccessDenied, DownloadEnding::StoppedByUser,
          DownloadEnding::Error}) {
        SCOPED_TRACE(DownloadEndingWords(ending));
        const std::string key = DownloadEndingKey(ending);
        ASSERT_FALSE(key.empty());
        EXPECT_EQ(DownloadEndingOfKey(key), ending);
    }
    // None does not make the round trip: its key is empty, and an empty key reads back as no
    // ending at all rather than as None. A text that is no key gives the same.
    EXPECT_EQ(DownloadEndingKey(DownloadEnding::None), "");
    EXPECT_EQ(DownloadEndingOfKey(""), std::nullopt);
    EXPECT_EQ(DownloadEndingOfKey("no Connection"), std::nullopt);
}

}  // namespace
