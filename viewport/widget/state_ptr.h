#pragma once

#include <memory>

namespace ruvo {

// Owns one concern's state of a widget on the heap, so that its header stays
// out of the widget's. A const widget sees the state const, as it would a
// plain member.
template <class T>
class StatePtr {
public:
    StatePtr() : state(std::make_unique<T>()) {}

    T* operator->() { return state.get(); }
    const T* operator->() const { return state.get(); }
    T& operator*() { return *state; }
    const T& operator*() const { return *state; }

private:
    std::unique_ptr<T> state;
};

} // namespace ruvo
