#pragma once
// The application object: the one place where every event reaches its handler.
// An exception that leaves a handler is shown in a modal error box and the program
// carries on; no exception ever crosses Qt's event loop.
#include <exception>
#include <functional>
#include <string>

class TApplication {
public:
    using TErrorBox = std::function<void(const std::string& title, const std::string& text)>;

    // The box's title: the program file's name without folder and without everything
    // from its first period on, every character after the first in lower case.
    static std::string TitleFromProgramPath(const std::string& path);
    // The box's text: the message, with a period appended when it is not empty and its
    // last character's code is above the period's.
    static std::string ErrorBoxText(const std::string& message);

    std::string Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // Replaces the modal box (tests record instead); an empty function restores it.
    void SetErrorBox(TErrorBox box) { errorBox_ = std::move(box); }

    // Shows an exception's message in the error box.
    void ShowException(const std::exception& error);
    // Runs one event's handler and shows whatever exception leaves it. `sender` is the
    // component whose event it is, known to the error box as Sender() while it runs.
    void Deliver(const std::function<void()>& handler, const void* sender = nullptr);
    // The component whose event is being delivered (null outside a delivery): a run of many
    // windows tells an error to the window it came from.
    const void* Sender() const { return sender_; }

private:
    std::string title_;
    TErrorBox errorBox_;
    const void* sender_ = nullptr;
};

TApplication& Application();
