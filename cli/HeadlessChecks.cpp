/*
 * Turns bad command-line input into a plain sentence before a connection is tried, with an empty
 * string for input that passes. The three checks share no state: they look at the address text,
 * the form's range fields and the raw argument vector.
 */
#include "cli/HeadlessChecks.h"

#include <exception>
#include <optional>

#include "archive/Archive.h"
#include "download/RequestRange.h"
#include "platform/components/ClientSocket.h"
#include "ui/Unit1.h"

std::string AddressProblem(const std::string& address)
{
    uint32_t value = 0;
    if (address.empty())
        return "no address given";
    if (!ParseIPv4Address(address, value))
        return "not an IPv4 address: " + address;
    if (value == 0xFFFFFFFFu)
        return "the broadcast address cannot be connected to: " + address;
    if (value == 0)
        return "the unspecified address cannot be connected to: " + address;
    return {};
}

std::string RangeProblem(const TForm1& form)
{
    // The converted range is dropped: what counts is whether the conversion throws, and its
    // message becomes the answer.
    try {
        ReadRequestRange(form);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

std::string DeviceArgumentProblem(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // What follows a bare "--" is positional, so a "--device" there is no option.
        if (argument == "--")
            break;
        std::optional<std::string> name;
        // The ++i takes the value along, so in "--device --" the "--" is the name and does not end
        // the scan.
        if ((argument == "--device" || argument == "-device") && i + 1 < argc)
            name = argv[++i];
        else if (argument.rfind("--device=", 0) == 0 || argument.rfind("-device=", 0) == 0)
            name = argument.substr(argument.find('=') + 1);
        if (!name)
            continue;
        const std::string problem = DeviceNameProblem(*name);
        if (!problem.empty())
            return "--device: " + problem + ".";
    }
    return {};
}
