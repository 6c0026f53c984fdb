#include "platform/components/Application.h"

#include "platform/runtime/Exceptions.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

#include <stdexcept>

std::string TApplication::TitleFromProgramPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (name.empty())
        return name;
    // Lower case by characters, not bytes, so that a non-ASCII name stays valid UTF-8.
    const QString text = QString::fromStdString(name);
    return (text.left(1) + text.mid(1).toLower()).toStdString();
}

std::string TApplication::ErrorBoxText(const std::string& message)
{
    // Compared as a byte: a multi-byte UTF-8 character ends in a byte above '.', too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

void TApplication::ShowException(const std::exception& error)
{
    // Our exceptions keep the whole message, even one that holds a NUL typed into a field.
    const auto* ours = dynamic_cast<const Exception*>(&error);
    const std::string text = ErrorBoxText(ours ? ours->Message() : std::string(error.what()));
    if (errorBox_) {
        errorBox_(title_, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

void TApplication::Deliver(const std::function<void()>& handler, const void* sender)
{
    // A handler may deliver another event inside it (Active := false raises OnDisconnect).
    const void* outer = sender_;
    sender_ = sender;
    struct Restore {
        const void*& slot;
        const void* value;
        ~Restore() { slot = value; }
    } restore{sender_, outer};
    // Nothing may leave: an exception crossing Qt's event loop would end the program.
    try {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowException(std::runtime_error("Unknown exception"));
        }
    } catch (...) {
        qWarning("An exception left the error box.");
    }
}

TApplication& Application()
{
    static TApplication application;
    static bool titled = false;
    // The title comes from the program file once Qt knows it; main may set it earlier.
    if (!titled && QCoreApplication::instance()) {
        titled = true;
        if (application.Title().empty())
            application.SetTitle(
                TApplication::TitleFromProgramPath(QCoreApplication::applicationFilePath().toStdString()));
    }
    return application;
}
