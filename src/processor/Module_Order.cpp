/*
 * Keeps the module order as four bytes of one atomic word. set checks the order and packs it, and
 * move rebuilds an order from get and stores it through set.
 */
#include "processor/Module_Order.h"

#include <algorithm>

void Module_Order::set(const Order& order)
{
    packed.store(pack(is_permutation(order) ? order : default_order), std::memory_order_release);
}

void Module_Order::move(int from, int to)
{
    // Positions outside 0..3 and moves to the same place are ignored.
    if (from < 0 || from > 3 || to < 0 || to > 3 || from == to)
        return;
    auto order = get();
    const int value = order[(size_t) from];
    // From {0,1,2,3}, moving 1 to 3 shifts 2 and 3 left and gives {0,2,3,1}; moving 3 to 1 gives
    // {0,3,1,2}.
    if (to > from)
        std::copy(order.begin() + from + 1, order.begin() + to + 1, order.begin() + from);
    else
        std::copy_backward(order.begin() + to, order.begin() + from, order.begin() + from + 1);
    order[(size_t) to] = value;
    set(order);
}

bool Module_Order::is_permutation(const Order& order)
{
    // Sorting a copy and comparing it with 0..3 rejects duplicates and out-of-range values alike.
    auto sorted = order;
    std::sort(sorted.begin(), sorted.end());
    return sorted == default_order;
}

std::uint32_t Module_Order::pack(const Order& order)
{
    std::uint32_t word = 0;
    // Position i goes to byte i, so {2,0,1,3} packs to 0x03010002.
    for (size_t i = 0; i < 4; ++i)
        word |= static_cast<std::uint32_t>(order[i] & 0xff) << (8 * i);
    return word;
}

Module_Order::Order Module_Order::unpack(std::uint32_t word)
{
    Order order{};
    for (size_t i = 0; i < 4; ++i)
        order[i] = static_cast<int>((word >> (8 * i)) & 0xff);
    return order;
}
