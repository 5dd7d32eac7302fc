#pragma once

#include <utility>

namespace qx {

// Gives a thread-local variable a value for the life of the object and its earlier value
// back at the end. A C library's callbacks (libxml2's messages and allocations, libxslt's
// file reads) take no context of ours: they find the operation running on their thread
// through such a variable. Scopes nest; each gives back what it found.
template <typename T>
class ThreadLocalScope {
public:
    ThreadLocalScope(T& variable, T value) : variable_(variable), previous_(std::exchange(variable, std::move(value)))
    {
    }
    ~ThreadLocalScope() { variable_ = std::move(previous_); }
    ThreadLocalScope(const ThreadLocalScope&) = delete;
    ThreadLocalScope& operator=(const ThreadLocalScope&) = delete;

    // What the variable held before this scope, and will hold again after it.
    const T& previous() const { return previous_; }

private:
    T& variable_;
    T previous_;
};

}  // namespace qx
