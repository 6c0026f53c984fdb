#pragma once
// An array of plain values that grows with realloc: a large one is moved by the system
// without copying it or touching its pages again, where a std::vector would copy every
// element into fresh memory on each growth. The chart's traces grow this way by the million
// while following a download.
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    GrowingArray(GrowingArray&& other) noexcept { Swap(other); }
    GrowingArray& operator=(GrowingArray&& other) noexcept
    {
        GrowingArray gone(std::move(other));
        Swap(gone);
        return *this;
    }
    ~GrowingArray() { std::free(data_); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](size_t index) { return data_[index]; }
    const T& operator[](size_t index) const { return data_[index]; }
    const T& back() const { return data_[size_ - 1]; }

    void reserve(size_t capacity)
    {
        if (capacity <= capacity_)
            return;
        void* grown = std::realloc(data_, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }
    void push_back(const T& value)
    {
        if (size_ == capacity_)
            reserve(capacity_ < 16 ? 16 : capacity_ * 2);
        data_[size_++] = value;
    }
    // Added elements are zero bytes.
    void resize(size_t size)
    {
        reserve(size);
        if (size > size_)
            std::memset(static_cast<void*>(data_ + size_), 0, (size - size_) * sizeof(T));
        size_ = size;
    }
    void insert(const T* place, const T& value)
    {
        const size_t at = static_cast<size_t>(place - data_);
        push_back(value);
        std::memmove(static_cast<void*>(data_ + at + 1), data_ + at, (size_ - 1 - at) * sizeof(T));
        data_[at] = value;
    }

private:
    void Swap(GrowingArray& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
