// A counted reference to an interface with intrusive reference counts
// (AddRef / Release): it takes a reference when it is given a pointer and
// releases it when it lets go.
#pragma once

#include <utility>

template <class T>
class Com_ptr {
 public:
  Com_ptr() = default;
  // Takes a reference of its own on `p`.
  Com_ptr(T* p) : p_m(p) {  // NOLINT(google-explicit-constructor): a pointer converts
    if (p_m != nullptr) p_m->AddRef();
  }
  Com_ptr(const Com_ptr& o) : Com_ptr(o.p_m) {}
  Com_ptr(Com_ptr&& o) noexcept : p_m(std::exchange(o.p_m, nullptr)) {}
  Com_ptr& operator=(Com_ptr o) noexcept {
    std::swap(p_m, o.p_m);
    return *this;
  }
  ~Com_ptr() { reset(); }

  // Adopts a reference the caller already holds (an out-parameter's).
  static Com_ptr adopt(T* p) {
    Com_ptr r;
    r.p_m = p;
    return r;
  }

  // Releases the reference; the pointer is null before Release runs, so
  // whatever the release sets off finds it cleared.
  void reset() {
    if (T* p = std::exchange(p_m, nullptr)) p->Release();
  }
  // Hands the reference to the caller (an out-parameter).
  T* detach() { return std::exchange(p_m, nullptr); }

  T* get() const { return p_m; }
  T* operator->() const { return p_m; }
  explicit operator bool() const { return p_m != nullptr; }

 private:
  T* p_m = nullptr;
};
