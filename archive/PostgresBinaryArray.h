#pragma once
// PostgreSQL's binary form of a one-dimensional BIGINT array without nulls, as libpq sends a
// parameter in binary.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QtEndian>

// The type of a BIGINT.
inline constexpr unsigned int Int8Type = 20;

// PostgreSQL's binary form of a one-dimensional BIGINT array without nulls.
class BinaryArray {
public:
    explicit BinaryArray(size_t count)
    {
        bytes_.reserve(20 + count * 12);
        for (uint32_t word : {1u, 0u, uint32_t{Int8Type}, static_cast<uint32_t>(count), 1u})
            Put(word);
    }
    void Add(int64_t value)
    {
        Put(uint32_t{8});
        Put(static_cast<uint64_t>(value));
    }
    const char* Data() const { return bytes_.data(); }
    int Size() const { return static_cast<int>(bytes_.size()); }

private:
    template <typename T>
    void Put(T value)
    {
        const T big = qToBigEndian(value);
        bytes_.append(reinterpret_cast<const char*>(&big), sizeof big);
    }
    std::string bytes_;
};

