/*
 * Translates Qt's socket errors into Windows Sockets numbers through one switch that keeps no
 * state.
 */
#include "platform/components/SocketErrorCodes.h"

int WinsockErrorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return WsaConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054;  // WSAECONNRESET
    case QAbstractSocket::HostNotFoundError:
        return 11001;  // WSAHOST_NOT_FOUND
    case QAbstractSocket::SocketAccessError:
        return 10013;  // WSAEACCES
    case QAbstractSocket::SocketResourceError:
        return 10055;  // WSAENOBUFS
    case QAbstractSocket::SocketTimeoutError:
        return 10060;  // WSAETIMEDOUT
    case QAbstractSocket::DatagramTooLargeError:
        return 10040;  // WSAEMSGSIZE
    // Qt uses this one value for various network failures, so the number returned does not narrow
    // down the cause.
    case QAbstractSocket::NetworkError:
        return 10065;  // WSAEHOSTUNREACH
    case QAbstractSocket::AddressInUseError:
        return 10048;  // WSAEADDRINUSE
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;  // WSAEADDRNOTAVAIL
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10047;  // WSAEAFNOSUPPORT
    case QAbstractSocket::OperationError:
        return 10022;  // WSAEINVAL
    // Errors without a case of their own, such as the proxy and TLS ones, count as an aborted
    // connection, so the result is never 0.
    default:
        return 10053;  // WSAECONNABORTED
    }
}
