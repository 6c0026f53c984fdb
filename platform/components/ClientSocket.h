#pragma once
// A non-blocking TCP client socket that reports through events, over QTcpSocket.
//
// Ordering rules the download relies on:
// - SetActive(false) on a connected socket marks it inactive, then raises OnDisconnect
//   inside the call, then closes the connection.
// - SetActive(false) before OnConnect abandons the attempt: none of its events follow.
// - Inside OnDisconnect, and on a closed socket, SetActive(false) does nothing.
// - Read notifications that arrive after the connection was closed are dropped.
// - OnError gets ErrorCode by reference; if the handler leaves it non-zero the socket
//   throws ESocketError afterwards.
// The address is a numeric IPv4 text; no host name is ever looked up. An address that
// does not parse, or 255.255.255.255, and a port outside 1..65535 are refused at once like
// a failing connect call.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/components/Component.h"
#include "platform/runtime/Exceptions.h"

class QTcpSocket;

class ESocketError : public Exception {
public:
    using Exception::Exception;
};

enum TErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup };

// The connection itself, as the handlers see it. The calls are virtual so that a test or
// fuzz harness can hand the read handler a connection of its own making.
class TCustomWinSocket {
public:
    virtual ~TCustomWinSocket() = default;
    // One receive of at most `count` bytes: the number read, 0 when not connected,
    // -1 when nothing is waiting.
    virtual int ReceiveBuf(void* buffer, int count);
    // Bytes waiting to be received.
    virtual int ReceiveLength() const;
    // One send of `count` bytes; 0 when not connected.
    virtual int SendBuf(const void* buffer, int count);
    virtual bool Connected() const;

private:
    friend class TClientSocket;
    QTcpSocket* tcp_ = nullptr;
    bool connected_ = false;
    bool received_ = false;  // a receive took data since the last read notification
};

using TSocketNotifyEvent = std::function<void(TObject* Sender, TCustomWinSocket* Socket)>;
using TSocketErrorEvent =
    std::function<void(TObject* Sender, TCustomWinSocket* Socket, TErrorEvent ErrorEvent, int& ErrorCode)>;

class TClientSocket : public TComponent {
public:
    TClientSocket();
    ~TClientSocket() override;  // detaches the events, then closes without raising any

    std::string Address() const { return address_; }
    void SetAddress(const std::string& address);
    int Port() const { return port_; }
    void SetPort(int port);  // outside 1..65535 the next SetActive(true) fails at once

    bool Active() const { return active_; }
    // true: starts a non-blocking connect and returns at once; throws ESocketError
    // ("Keine Adresse angegeben", "Windows-Socket-Fehler: %s (%d), auf API 'connect'")
    // after raising OnDisconnect when the attempt fails at once.
    void SetActive(bool active);

    TCustomWinSocket* Socket() { return &socket_; }
    // The system's own words for the last error raised through OnError ("Connection refused").
    const std::string& LastErrorText() const { return lastErrorText_; }

    // Not of the original component: while held, no read is notified and a close by the peer
    // waits behind the data still unread; TCP holds the peer back. Releasing notifies a read
    // for whatever waits.
    void SetReadsHeld(bool held);
    bool ReadsHeld() const { return readsHeld_; }

    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnDisconnect;
    TSocketNotifyEvent OnRead;
    TSocketErrorEvent OnError;

private:
    struct TLink;  // the Qt side: signal context and what the current attempt has reported

    void StartAttempt(uint32_t address);
    void Schedule();
    void Pump(uint64_t attempt);
    bool HasWork() const;
    bool ReadDue() const;
    void HandleError(uint64_t attempt);
    void FinishError(uint64_t attempt, bool established);
    void Drop();

    std::string address_;
    std::string lastErrorText_;
    int port_ = 0;
    bool active_ = false;
    bool readsHeld_ = false;
    TCustomWinSocket socket_;
    std::unique_ptr<TLink> link_;
};

// Tests, benchmarks and demos talk to a simulator on this machine only. With the guard on,
// a connection to any address outside 127.0.0.0/8 ends the process with a message before
// a single packet is sent, so no mistake in them can reach a real network. Off by default.
void RestrictConnectionsToLoopback();

// The classic IPv4 text conversion: one to four parts separated by '.', each decimal,
// octal (leading 0) or hexadecimal (0x); fewer parts fill the last one's low bytes.
// Returns false for a text it rejects. The result is in host order (a.b.c.d = a<<24 | ...).
bool ParseIPv4Address(const std::string& text, uint32_t& address);
