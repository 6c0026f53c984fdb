/*
 * Checks a download's address and request range before use; each check returns the message to
 * show, or an empty string if it found nothing wrong.
 */
#include "ui/HeadlessChecks.h"

#include <exception>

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
    try {
        ReadRequestRange(form);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}
