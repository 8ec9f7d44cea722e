// Tables sized from the game's configuration are allocated once, checked: a
// size that cannot be allocated is a failure the caller reports, never a crash.
#pragma once
#include <new>
#include <stdexcept>
#include <vector>

#include "engine_constants.h"

template <class T> bool AllocTable(std::vector<T>& table, size_t count)
{
    table.clear();
    if (count > kMaxTableBytes / sizeof(T)) return false;
    try {
        table.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}
