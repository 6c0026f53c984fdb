// Program start: the application, the one window, and the message loop.
#include <QApplication>
#include <QCommandLineParser>

#include "platform/components/Application.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Application().SetTitle(TApplication::TitleFromProgramPath(argv[0]));

    // Optional, ours: prefill the connection fields. Without arguments the window is as designed.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Kalvex Digital Logger Client: downloads the records of a time range from the data logger "
        "of a Kalvex Digital I/O device over TCP.");
    parser.addHelpOption();
    QCommandLineOption addressOption("address", "Prefill the IP Address field with <address>.", "address");
    QCommandLineOption portOption("port", "Prefill the Port field with <port>.", "port");
    parser.addOption(addressOption);
    parser.addOption(portOption);
    parser.process(app);

    TForm1 form;
    if (parser.isSet(addressOption))
        form.ed_ip->SetText(parser.value(addressOption).toStdString());
    if (parser.isSet(portOption))
        form.ed_port->SetText(parser.value(portOption).toStdString());
    form.Show();
    return app.exec();
}
