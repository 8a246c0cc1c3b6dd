// The IUnknown part of an object that offers one interface: an intrusive
// reference count (the object is deleted with its last reference) and the
// interface itself as IUnknown. Header only, for plug-ins as well:
//
//   class My_plugin final : public Com_object<IOverlayPlugin> { ... };
#pragma once

#include <cstdint>

#include "host/com_types.h"

template <class Interface>
class Com_object : public Interface {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ++references_m; }
  std::uint32_t Release() override {
    const std::uint32_t left = --references_m;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~Com_object() override = default;

 private:
  std::uint32_t references_m = 0;
};
