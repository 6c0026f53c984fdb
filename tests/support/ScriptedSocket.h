#pragma once
// A connection without a network: the harness hands it the bytes that "arrive" and it
// gives them to the read handler through the same calls as the real socket, keeping
// every byte the handler sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/components/ClientSocket.h"

class ScriptedSocket : public TCustomWinSocket {
public:
    void Arrive(const uint8_t* data, size_t size) { waiting_.insert(waiting_.end(), data, data + size); }

    // The most one receive call hands out (0: no limit), like a system buffer that a
    // receive empties only in part.
    void SetReceiveLimit(size_t limit) { receiveLimit_ = limit; }

    // Whether a receive took bytes since the last call; the real socket notifies again
    // only then, while bytes are still waiting.
    bool TakeReceived()
    {
        const bool received = received_;
        received_ = false;
        return received;
    }

    size_t Waiting() const { return waiting_.size() - readPos_; }
    const std::vector<uint8_t>& Sent() const { return sent_; }

    void Reset()
    {
        waiting_.clear();
        readPos_ = 0;
        sent_.clear();
        received_ = false;
    }

    int ReceiveBuf(void* buffer, int count) override
    {
        if (count <= 0)
            return 0;
        if (Waiting() == 0)
            return -1;
        size_t size = std::min(static_cast<size_t>(count), Waiting());
        if (receiveLimit_ > 0)
            size = std::min(size, receiveLimit_);
        std::memcpy(buffer, waiting_.data() + readPos_, size);
        readPos_ += size;
        received_ = true;
        return static_cast<int>(size);
    }

    int ReceiveLength() const override { return static_cast<int>(Waiting()); }

    int SendBuf(const void* buffer, int count) override
    {
        if (count <= 0)
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        sent_.insert(sent_.end(), bytes, bytes + count);
        return count;
    }

    bool Connected() const override { return true; }

private:
    std::vector<uint8_t> waiting_;
    size_t readPos_ = 0;
    size_t receiveLimit_ = 0;
    std::vector<uint8_t> sent_;
    bool received_ = false;
};
