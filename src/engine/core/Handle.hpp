#pragma once
#include <memory>
#include <type_traits>

#include "engine/core/CloneContext.hpp"

namespace ll {

class Object;
class Component;

// A reference to an object or component that reads as empty once its target is destroyed.
// Targets carry a life token; the handle keeps a weak reference to it.
template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) { assign(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& o) {
        assign(o.get());
    }
    Handle(const Handle& o) : life_(o.life_), ptr_(o.ptr_) { remapInClone(); }
    Handle& operator=(const Handle& o) {
        life_ = o.life_;
        ptr_ = o.ptr_;
        return *this;
    }
    Handle(Handle&&) noexcept = default;
    Handle& operator=(Handle&&) noexcept = default;

    T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        life_.reset();
        ptr_ = nullptr;
    }

  private:
    void assign(T* p) {
        if (p) {
            life_ = p->lifeToken();
            ptr_ = p;
        } else {
            reset();
        }
    }
    void remapInClone();

    std::weak_ptr<const void> life_;
    T* ptr_ = nullptr;
};

}  // namespace ll
