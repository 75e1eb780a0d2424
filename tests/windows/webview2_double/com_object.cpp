#include "com_object.hpp"

namespace webview2_double {

HRESULT STDMETHODCALLTYPE object_query(Object* self, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  bool known = IsEqualIID(iid, IID_IUnknown);
  for (const IID* answered : self->interfaces)
    known = known || IsEqualIID(iid, *answered);
  if (!known) {
    note("%s.QueryInterface: not offered", self->kind);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The caller receives a reference of its own and must release it.
  object_add_ref(self);
  *out = self;
  return S_OK;
}

ULONG STDMETHODCALLTYPE object_add_ref(Object* self) { return ++self->references; }

ULONG STDMETHODCALLTYPE object_release(Object* self) {
  const ULONG left = --self->references;
  // Logged before destroy, which frees self; the return reads the local count for the same reason.
  note("%s.Release left=%lu", self->kind, left);
  if (left == 0) self->destroy(self);
  return left;
}

}  // namespace webview2_double
