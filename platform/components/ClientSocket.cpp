// TClientSocket over QTcpSocket.
//
// The QTcpSocket's signals only note what happened and queue one "pump" step; every
// handler runs from that queued step, never inside a signal of the QTcpSocket. So a
// handler may close the socket (or start a new attempt) at any time, and the events of an
// attempt keep the order Windows Sockets gives them: connect, reads, then the close.
// Each attempt has a number; a queued step of an earlier attempt finds it changed and
// does nothing, which is how an abandoned attempt stays silent.
#include "platform/components/ClientSocket.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QObject>
#include <QTcpSocket>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/components/Application.h"
#include "platform/components/SocketErrorCodes.h"

namespace {

const char* const NoAddressMessage = "Keine Adresse angegeben";
const char* const InvalidAddressMessage =
    "Windows-Socket-Fehler: Die angeforderte Adresse ist in diesem Kontext ung\xC3\xBCltig (10049), auf API "
    "'connect'";

// What the connection holds in memory at most. The receive side stops taking bytes from
// the system when its buffer is full, so TCP makes a fast logger wait. Past the send bound
// (a logger that sends without reading its echoes) reads pause until the sends drain; a
// logger that never drains them meets the no-answer timeout.
constexpr qint64 ReadBufferLimit = 256 * 1024;
constexpr qint64 SendBacklogLimit = 1024 * 1024;

bool& LoopbackOnly()
{
    static bool loopbackOnly = false;
    return loopbackOnly;
}

std::string AsyncErrorMessage(int code)
{
    return "Asynchroner Socket-Fehler " + std::to_string(code);
}

}  // namespace

struct TClientSocket::TLink {
    // Receiver of the QTcpSocket's signals and of the queued steps, and parent of every
    // QTcpSocket: deleting it drops all of them, connected or queued.
    QObject context;
    uint64_t attempt = 0;
    bool pumpQueued = false;
    bool connectSeen = false;
    bool readWanted = false;
    bool peerClosed = false;
    bool errorPending = false;
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;

    void NextAttempt()
    {
        ++attempt;
        pumpQueued = connectSeen = readWanted = peerClosed = errorPending = false;
        error = QAbstractSocket::UnknownSocketError;
    }
};

int TCustomWinSocket::ReceiveBuf(void* buffer, int count)
{
    if (!connected_ || !tcp_ || count <= 0)
        return 0;
    const qint64 read = tcp_->read(static_cast<char*>(buffer), count);
    if (read <= 0)
        return -1;  // nothing waiting
    received_ = true;
    return static_cast<int>(read);
}

int TCustomWinSocket::ReceiveLength() const
{
    if (!connected_ || !tcp_)
        return 0;
    return static_cast<int>(std::min<qint64>(tcp_->bytesAvailable(), INT_MAX));
}

int TCustomWinSocket::SendBuf(const void* buffer, int count)
{
    if (!connected_ || !tcp_ || count <= 0)
        return 0;
    const qint64 written = tcp_->write(static_cast<const char*>(buffer), count);
    // Hand the bytes to the system now, as a send call does: a close right after the
    // send must not lose them.
    tcp_->flush();
    return written < 0 ? -1 : static_cast<int>(written);
}

bool TCustomWinSocket::Connected() const
{
    return connected_;
}

TClientSocket::TClientSocket() : link_(std::make_unique<TLink>()) {}

TClientSocket::~TClientSocket()
{
    OnConnect = nullptr;
    OnDisconnect = nullptr;
    OnRead = nullptr;
    OnError = nullptr;
    active_ = false;
    Drop();
    // link_ goes next and with it the context: queued steps and QTcpSockets included.
}

void TClientSocket::SetAddress(const std::string& address)
{
    address_ = address;
}

void TClientSocket::SetPort(int port)
{
    port_ = port;
}

void TClientSocket::SetActive(bool active)
{
    if (active == active_)
        return;  // also: inside OnDisconnect the socket is already inactive

    if (active) {
        uint32_t address = 0;
        const char* failure = nullptr;
        if (address_.empty())
            failure = NoAddressMessage;
        // Windows refuses these in connect at once: the broadcast address (also what an
        // unreadable text becomes), the "any" address and port 0. A port beyond 16 bits is
        // refused the same way rather than cut to its low bits, which would reach another port.
        else if (!ParseIPv4Address(address_, address) || address == 0xFFFFFFFFu || address == 0 || port_ < 1 ||
                 port_ > 65535)
            failure = InvalidAddressMessage;
        if (failure) {
            if (OnDisconnect)
                OnDisconnect(this, &socket_);
            throw ESocketError(failure);
        }
        StartAttempt(address);
        return;
    }

    active_ = false;
    if (!socket_.connected_) {
        Drop();  // the pending attempt: none of its events will follow
        return;
    }
    // Marked inactive first, then OnDisconnect with the connection still open, then closed.
    const uint64_t attempt = link_->attempt;
    try {
        if (OnDisconnect)
            OnDisconnect(this, &socket_);
    } catch (...) {
        if (attempt == link_->attempt)
            Drop();
        throw;
    }
    if (attempt == link_->attempt)
        Drop();
}

void RestrictConnectionsToLoopback()
{
    LoopbackOnly() = true;
}

void TClientSocket::StartAttempt(uint32_t address)
{
    if (LoopbackOnly() && (address >> 24) != 127) {
        std::fprintf(stderr, "refusing to connect to %s: only loopback addresses are allowed here\n",
                     address_.c_str());
        std::abort();
    }
    Drop();
    TLink& link = *link_;
    auto* tcp = new QTcpSocket(&link.context);
    tcp->setProxy(QNetworkProxy::NoProxy);
    tcp->setReadBufferSize(ReadBufferLimit);
    socket_.tcp_ = tcp;
    socket_.connected_ = false;

    QObject::connect(tcp, &QTcpSocket::connected, &link.context, [this] {
        link_->connectSeen = true;
        Schedule();
    });
    QObject::connect(tcp, &QTcpSocket::readyRead, &link.context, [this] {
        link_->readWanted = true;
        Schedule();
    });
    QObject::connect(tcp, &QTcpSocket::bytesWritten, &link.context, [this] {
        if (link_->readWanted)
            Schedule();  // reads held back by the send bound may go on
    });
    QObject::connect(tcp, &QTcpSocket::errorOccurred, &link.context, [this, tcp](QAbstractSocket::SocketError error) {
        TLink& l = *link_;
        if (error == QAbstractSocket::RemoteHostClosedError && l.connectSeen) {
            l.peerClosed = true;  // the logger hung up: an ordinary close
        } else if (!l.errorPending) {
            l.errorPending = true;
            l.error = error;
            lastErrorText_ = tcp->errorString().toStdString();
        }
        Schedule();
    });
    QObject::connect(tcp, &QTcpSocket::disconnected, &link.context, [this] {
        if (link_->connectSeen)
            link_->peerClosed = true;
        Schedule();
    });

    active_ = true;
    tcp->connectToHost(QHostAddress(address), static_cast<quint16>(port_));
}

void TClientSocket::SetReadsHeld(bool held)
{
    if (held == readsHeld_)
        return;
    readsHeld_ = held;
    if (held || !socket_.tcp_)
        return;
    // What came while held was never notified: it is due now, and so is a close behind it.
    if (socket_.tcp_->bytesAvailable() > 0)
        link_->readWanted = true;
    if (HasWork())
        Schedule();
}

void TClientSocket::Schedule()
{
    TLink& link = *link_;
    if (link.pumpQueued)
        return;
    link.pumpQueued = true;
    const uint64_t attempt = link.attempt;
    QMetaObject::invokeMethod(&link.context, [this, attempt] { Pump(attempt); }, Qt::QueuedConnection);
}

bool TClientSocket::HasWork() const
{
    const TLink& link = *link_;
    if (!active_ || !socket_.tcp_)
        return false;
    if (!socket_.connected_)
        return link.connectSeen || link.errorPending;
    return link.errorPending || (link.peerClosed && !readsHeld_) || ReadDue();
}

bool TClientSocket::ReadDue() const
{
    const QTcpSocket* tcp = socket_.tcp_;
    // Once the logger has hung up nothing more comes in: what is left is read whatever waits to go out.
    return !readsHeld_ && link_->readWanted && tcp->bytesAvailable() > 0 &&
           (tcp->bytesToWrite() <= SendBacklogLimit || link_->peerClosed);
}

// One event per step, like one message per dispatch; the next step is queued if more is due.
void TClientSocket::Pump(uint64_t attempt)
{
    TLink& link = *link_;
    if (attempt != link.attempt)
        return;  // a step of a dropped attempt
    link.pumpQueued = false;
    if (!HasWork())
        return;

    if (!socket_.connected_ && link.connectSeen) {
        socket_.connected_ = true;
        Application().Deliver([this] {
            if (OnConnect)
                OnConnect(this, &socket_);
        }, this);
    } else if (link.errorPending) {
        HandleError(attempt);
    } else if (ReadDue()) {
        link.readWanted = false;
        socket_.received_ = false;
        Application().Deliver([this] {
            if (OnRead)
                OnRead(this, &socket_);
        }, this);
        // A receive that left data behind asks for the next notification.
        if (attempt == link.attempt && socket_.tcp_ && socket_.received_ && socket_.tcp_->bytesAvailable() > 0)
            link.readWanted = true;
    } else if (link.peerClosed && !readsHeld_) {
        // Only once the data that came before the close has been offered to OnRead.
        active_ = false;
        Application().Deliver([this] {
            if (OnDisconnect)
                OnDisconnect(this, &socket_);
        }, this);
        if (attempt == link.attempt)
            Drop();
        return;
    }

    if (attempt == link.attempt && HasWork())
        Schedule();
}

void TClientSocket::HandleError(uint64_t attempt)
{
    TLink& link = *link_;
    link.errorPending = false;
    const bool established = socket_.connected_;
    const QAbstractSocket::SocketError error = link.error;
    Application().Deliver([&] {
        int code = WinsockErrorCode(error);
        if (OnError)
            OnError(this, &socket_, established ? eeGeneral : eeConnect, code);
        FinishError(attempt, established);
        if (code != 0)
            throw ESocketError(AsyncErrorMessage(code));
    }, this);
    FinishError(attempt, established);  // also when the handler threw
}

void TClientSocket::FinishError(uint64_t attempt, bool established)
{
    if (attempt != link_->attempt)
        return;  // the handler has closed the socket already: nothing more
    if (!established) {
        // A failed attempt is over without further events.
        active_ = false;
        Drop();
    } else if (socket_.tcp_->state() != QAbstractSocket::ConnectedState) {
        // The connection is gone with the error: it ends with OnDisconnect.
        link_->peerClosed = true;
        Schedule();
    }
}

void TClientSocket::Drop()
{
    QTcpSocket* tcp = socket_.tcp_;
    socket_.tcp_ = nullptr;
    socket_.connected_ = false;
    readsHeld_ = false;  // a hold belongs to the connection it was put on
    link_->NextAttempt();
    if (!tcp)
        return;
    QObject::disconnect(tcp, nullptr, &link_->context, nullptr);
    // Never called from inside one of the QTcpSocket's own signals (see the top), so it
    // may be closed here; deleted later all the same.
    tcp->abort();
    tcp->deleteLater();
}
