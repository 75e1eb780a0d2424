#pragma once
// COM ownership and callbacks for the WebView2 API: a reference-counting pointer, and handler
// objects that forward a WebView2 callback interface's Invoke to a std::function.

#include <windows.h>
#include <objbase.h>

#include "platform/win32/owned.hpp"

#include <atomic>
#include <functional>
#include <utility>

namespace quenlor::shell::win32 {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() {
    if (ptr_) ptr_->Release();
  }
  // Takes a reference the caller already holds (a callback's argument is AddRef'ed here).
  static ComPtr retain(T* raw) {
    ComPtr owned;
    owned.ptr_ = raw;
    if (raw) raw->AddRef();
    return owned;
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** put() {
    if (ptr_) ptr_->Release();
    ptr_ = nullptr;
    return &ptr_;
  }
  template <typename U>
  ComPtr<U> query(const IID& iid) const {
    ComPtr<U> other;
    if (ptr_) ptr_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* ptr_ = nullptr;
};

// A WebView2 callback interface `I` (identified by `Iid`) implemented by a function. COM
// interfaces have no virtual destructor by design: the object deletes itself in Release().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename I, const IID& Iid, typename... Args>
class Handler final : public I {
 public:
  using Function = std::function<HRESULT(Args...)>;
  static I* make(Function function) { return new Handler(std::move(function)); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Iid)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  explicit Handler(Function function) : function_(std::move(function)) {}
  ~Handler() = default;
  std::atomic<ULONG> references_{1};
  Function function_;
};
#pragma GCC diagnostic pop

// Passes a fresh handler to a WebView2 registration (which takes its own reference) and drops ours.
template <typename H, typename F, typename Register>
HRESULT with_handler(F function, Register&& register_it) {
  auto* handler = H::make(std::move(function));
  const HRESULT result = register_it(handler);
  handler->Release();
  return result;
}

}  // namespace quenlor::shell::win32
