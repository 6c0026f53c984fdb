#pragma once
// What headless mode checks before it connects, so that a command line with a bad field
// sends nothing and says plainly what is wrong.
#include <string>

class TForm1;

// The plain reason the address cannot be connected to ("not an IPv4 address: foo"); empty
// when it can. The window's own message for it speaks of the socket layer.
std::string AddressProblem(const std::string& address);

// The message the download would report for the start, stop or UTC offset fields once
// connected (the conversion's own words); empty when they all convert.
std::string RangeProblem(const TForm1& form);

// The reason a --device name among the program's arguments, as bytes, cannot name a device
// (not UTF-8, too long); empty when every one can.
std::string DeviceArgumentProblem(int argc, char* argv[]);
