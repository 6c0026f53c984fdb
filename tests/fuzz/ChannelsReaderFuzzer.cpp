// Fuzz target for the channels file: any bytes are either read into settings or refused
// with ChannelSettingsError naming a line of the text; nothing else may leave the reader
// (a setting it took and then could not keep would). Settings read are written and read
// back the same.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/ChannelSettingsFile.h"

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "channels reader: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ChannelSettings settings;
    try {
        settings = ReadChannelSettings(text);
    } catch (const ChannelSettingsError& error) {
        const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
        if (error.Line() < 1 || error.Line() > lines)
            Fail("an error names line " + std::to_string(error.Line()) + " of " + std::to_string(lines));
        return 0;
    }
    const std::string written = ChannelSettingsText(settings);
    ChannelSettings again;
    try {
        again = ReadChannelSettings(written);
    } catch (const ChannelSettingsError& error) {
        Fail(std::string("what was written is refused: ") + error.what());
    }
    if (again != settings)
        Fail("what was written reads back otherwise");
    if (ChannelSettingsText(again) != written)
        Fail("written twice it differs");
    return 0;
}
