#pragma once
// The Windows Sockets error number that matches a Qt socket error, for OnError's ErrorCode.
#include <QAbstractSocket>

// WSAECONNREFUSED: the peer refused the connection.
constexpr int WsaConnectionRefused = 10061;

int WinsockErrorCode(QAbstractSocket::SocketError error);
