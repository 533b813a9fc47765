/*
 * Owns one reference to a client object: construction takes it over without adding a count, a move
 * passes it on, and destruction or `reset` gives it back.
 */
#pragma once

#include <utility>

namespace db::firebird {

// Releases a reference-counted client object when it goes out of scope.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept {
        // Without this test, a self-move would release the object and lose it.
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    // Gives up the pointer without releasing the object, unlike `reset`.
    T* release() { return std::exchange(p_, nullptr); }
    void reset(T* p = nullptr) {
        if (p_ != nullptr) {
            p_->release();
        }
        p_ = p;
    }

private:
    T* p_ = nullptr;
};

} // namespace db::firebird
