// A message made one line: how the line breaks of a server's or driver's text are folded.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/OneLine.h"

namespace {

TEST(OneLine, LineBreaksAreFoldedAndBlankLinesLeftOut)
{
    const struct {
        const char* name;
        std::string text;
        std::string line;
    } cases[] = {
        {"one line stays as it is, blanks and all", "  as it is  ", "  as it is  "},
        {"libpq's reason with a tab-indented hint",
         "failed: No such file or directory\n\tIs the server running locally?\n",
         "failed: No such file or directory; Is the server running locally?"},
        {"CRLF and blank lines", "FATAL:  no\r\n\r\nDETAIL:  why\r\n", "FATAL:  no; DETAIL:  why"},
        {"a lone CR", "first\rsecond", "first; second"},
        {"nothing but breaks", "\n \n\t\r\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OneLine(c.text), c.line) << c.name;
}

}  // namespace
