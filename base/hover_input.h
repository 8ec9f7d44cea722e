// A value the button hover thread reads that other threads write. The
// thread sleeps while nothing it reads changes; every store through this
// type that changes the value wakes it (WakeHoverThread), so no writer can
// forget to. It is a std::atomic<T> (same width, same loads); the writes it
// hides from std::atomic<T> all wake. A write through a plain
// std::atomic<T>& or * bypasses the wake: pass the HoverInput itself.
#pragma once
#include <atomic>

#include "threads.h"

template <typename T>
struct HoverInput : std::atomic<T> {
    constexpr HoverInput(T v = T{}) noexcept : std::atomic<T>(v) {}
    HoverInput(const HoverInput&) = delete;
    HoverInput& operator=(const HoverInput&) = delete;

    T operator=(T v) noexcept
    {
        store(v);
        return v;
    }
    void store(T v, std::memory_order order = std::memory_order_seq_cst) noexcept { exchange(v, order); }
    T exchange(T v, std::memory_order order = std::memory_order_seq_cst) noexcept
    {
        T old = std::atomic<T>::exchange(v, order);
        if (old != v) WakeHoverThread();
        return old;
    }
    bool compare_exchange_weak(T& expected, T v) noexcept
    {
        bool done = std::atomic<T>::compare_exchange_weak(expected, v);
        if (done && expected != v) WakeHoverThread();
        return done;
    }
    bool compare_exchange_strong(T& expected, T v) noexcept
    {
        bool done = std::atomic<T>::compare_exchange_strong(expected, v);
        if (done && expected != v) WakeHoverThread();
        return done;
    }
    T fetch_add(T d) noexcept
    {
        T old = std::atomic<T>::fetch_add(d);
        if (d != T{}) WakeHoverThread();
        return old;
    }
    T fetch_sub(T d) noexcept
    {
        T old = std::atomic<T>::fetch_sub(d);
        if (d != T{}) WakeHoverThread();
        return old;
    }
    T operator++() noexcept { return fetch_add(1) + 1; }
    T operator--() noexcept { return fetch_sub(1) - 1; }
    T operator++(int) noexcept { return fetch_add(1); }
    T operator--(int) noexcept { return fetch_sub(1); }
    T operator+=(T d) noexcept { return fetch_add(d) + d; }
    T operator-=(T d) noexcept { return fetch_sub(d) - d; }
    // Bit operations are not needed by any of these values: hidden, so that
    // none bypasses the wake.
    T fetch_and(T) = delete;
    T fetch_or(T) = delete;
    T fetch_xor(T) = delete;
    T operator&=(T) = delete;
    T operator|=(T) = delete;
    T operator^=(T) = delete;
};
