#pragma once
// The exceptions that event handlers let escape; the application object shows their message.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message), message_(message) {}
    // The whole message; what() ends at a NUL character that a field's text may hold.
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

// A text that is not a valid integer or date-time.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Replaces the first "%s" of a message pattern with the given text.
std::string FormatMessage(const std::string& pattern, const std::string& argument);
