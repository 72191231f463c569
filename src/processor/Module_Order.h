#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The order in which the four reorderable modules run: element i names the module index
// (Index::Modules) at chain position i. The four values travel in one atomic word, so the audio
// thread sees the old or the new permutation, never a half-shifted one.
class Module_Order
{
public:
    using Order = std::array<int, 4>;
    static constexpr Order default_order{0, 1, 2, 3};

    Order get() const { return unpack(packed.load(std::memory_order_acquire)); }
    int operator[](int position) const { return get()[(size_t) position]; }

    // Anything but a permutation of 0..3 would run a module twice and skip another: it falls back
    // to the default order.
    void set(const Order& order);
    // Takes the module at position `from` out and puts it in at `to`; those between shift towards `from`.
    void move(int from, int to);

    static bool is_permutation(const Order& order);

private:
    static std::uint32_t pack(const Order& order);
    static Order unpack(std::uint32_t word);

    std::atomic<std::uint32_t> packed{pack(default_order)};
};
