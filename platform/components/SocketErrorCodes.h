#pragma once
// The Windows Sockets error number that matches a Qt socket error, for OnError's ErrorCode.
#include <QAbstractSocket>

int WinsockErrorCode(QAbstractSocket::SocketError error);
