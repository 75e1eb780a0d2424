#pragma once
// The stand-in's COM objects in the C layout of WebView2.h (CINTERFACE): a table pointer first,
// then a reference count. Every table is filled with QueryInterface, AddRef and Release of the
// common base and, for each method the program has no business calling, a slot that logs its
// number and answers E_NOTIMPL; the methods the backend does call are then set by name.
#define CINTERFACE
#include <windows.h>
#include <objidl.h>
#include <WebView2.h>

#include "call_log.hpp"

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace webview2_double {

struct Object {
  const void* table = nullptr;
  std::atomic<ULONG> references{1};
  const char* kind = "";
  std::vector<const IID*> interfaces;  // answered by QueryInterface besides IUnknown
  void (*destroy)(Object*) = nullptr;
};

HRESULT STDMETHODCALLTYPE object_query(Object* self, REFIID iid, void** out);
ULONG STDMETHODCALLTYPE object_add_ref(Object* self);
ULONG STDMETHODCALLTYPE object_release(Object* self);

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE unimplemented(Object* self) {
  note("%s: method %zu is not implemented", self->kind, Slot);
  return E_NOTIMPL;
}

template <typename F>
void put_slot(void* table, std::size_t slot, F function) {
  static_assert(sizeof(F) == sizeof(void*));
  std::memcpy(static_cast<char*>(table) + slot * sizeof(void*), &function, sizeof function);
}

template <typename Table, std::size_t... Slots>
void fill_unimplemented(Table& table, std::index_sequence<Slots...>) {
  constexpr std::size_t count = sizeof(Table) / sizeof(void*);
  ((Slots < count ? put_slot(&table, Slots, &unimplemented<Slots>) : void()), ...);
}

// A table whose every method is the base's or unimplemented.
template <typename Table>
Table base_table() {
  static_assert(sizeof(Table) / sizeof(void*) <= 160);
  Table table;
  fill_unimplemented(table, std::make_index_sequence<160>());
  put_slot(&table, 0, &object_query);
  put_slot(&table, 1, &object_add_ref);
  put_slot(&table, 2, &object_release);
  return table;
}

template <typename T>
void destroy_as(Object* object) {
  delete static_cast<T*>(object);
}

// A new object of type T (derived from Object) with its table, answering `interfaces`.
template <typename T, typename Table>
T* make_object(const Table& table, const char* kind, std::vector<const IID*> interfaces) {
  auto* object = new T();
  object->table = &table;
  object->kind = kind;
  object->interfaces = std::move(interfaces);
  object->destroy = &destroy_as<T>;
  return object;
}

// The object as the interface the program sees, and back.
template <typename I>
I* as(Object* object) {
  return reinterpret_cast<I*>(object);
}
template <typename T, typename I>
T* self(I* iface) {
  return static_cast<T*>(reinterpret_cast<Object*>(iface));
}

// Handlers the program registered for one event, held until the web view closes.
template <typename H>
struct Handlers {
  std::vector<H*> list;
  HRESULT add(H* handler, EventRegistrationToken* token) {
    if (!handler) return E_INVALIDARG;
    handler->lpVtbl->AddRef(handler);
    list.push_back(handler);
    if (token) token->value = static_cast<__int64>(list.size());
    return S_OK;
  }
  template <typename... Args>
  void raise(Args... args) {
    const auto copy = list;
    for (H* handler : copy)
      handler->lpVtbl->Invoke(handler, args...);
  }
  void clear() {
    for (H* handler : std::exchange(list, {}))
      handler->lpVtbl->Release(handler);
  }
};

}  // namespace webview2_double
