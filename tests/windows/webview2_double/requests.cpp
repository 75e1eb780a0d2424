// Web resource requests and their answers: the request with its headers and body, the event's
// arguments with the deferral, and the response the program builds through the environment.
#include "double.hpp"

#include <shlwapi.h>

namespace webview2_double {
namespace {

// One copy of the page's request, shared by the event arguments and by every Headers object made
// from it.
struct Request : Object {
  PageRequest page;
};

// Holds a reference to the request instead of copying its headers, so the program may keep this
// object after it has let go of the request.
struct Headers : Object {
  Request* request = nullptr;
  ~Headers() { object_release(request); }
};

// The headers stay one block of UTF-8 text with a header on each line; header_value searches it
// when the answer is logged.
struct Response : Object {
  int status = 0;
  std::string headers;
  std::string body;
};

// Owns a reference to its request and, once one is put, to its response. A Deferral holds a
// reference to these arguments in turn, which keeps them alive after raise_resource_request has
// returned.
struct RequestArgs : Object {
  int number = 0;
  Request* request = nullptr;
  Response* response = nullptr;
  bool deferred = false;
  bool finished = false;
  ~RequestArgs() {
    object_release(request);
    if (response) object_release(response);
  }
};

struct Deferral : Object {
  RequestArgs* args = nullptr;
  ~Deferral() { object_release(args); }
};

// Requests raised but not yet answered: raise_resource_request counts up, log_answer counts down
// once for each.
int open_requests = 0;

// Finds the first line that starts with the name, in any case, directly followed by a colon. In
// "A: 1\nB: 2" a search for "B" skips the line ending at index 4, takes the one starting at 5 and
// returns "2". A missing header gives "-", which note_policy takes as no policy.
std::string header_value(const std::string& headers, const std::string& name) {
  std::size_t start = 0;
  while (start < headers.size()) {
    const std::size_t end = headers.find('\n', start);
    const std::string line = headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The length test comes first, so that the index of the colon lies inside the line.
    if (line.size() > name.size() && _strnicmp(line.c_str(), name.c_str(), name.size()) == 0 &&
        line[name.size()] == ':') {
      return line.substr(line.find_first_not_of(' ', name.size() + 1));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "-";
}

// Reached from raise_resource_request when no deferral was taken, otherwise from
// Deferral.Complete. The finished flag makes a second Complete harmless to the count. An answer
// without a response counts as answered too.
void log_answer(RequestArgs& args) {
  if (args.finished) return;
  args.finished = true;
  --open_requests;
  if (!args.response) {
    note("answered request=%d none", args.number);
    return;
  }
  const Response& response = *args.response;
  // Only the first 160 bytes are logged, with line breaks turned into spaces to keep the entry on
  // one line; bytes= still gives the full size.
  std::string body = response.body.substr(0, 160);
  for (char& c : body)
    if (c == '\n' || c == '\r') c = ' ';
  note("answered request=%d status=%d type=%s allow-origin=%s bytes=%zu body=%s", args.number, response.status,
       header_value(response.headers, "Content-Type").c_str(),
       header_value(response.headers, "Access-Control-Allow-Origin").c_str(), response.body.size(), body.c_str());
  // Only an HTML answer replaces the policy that later connection checks use; the prefix test also
  // accepts "text/html; charset=utf-8".
  note_policy(args.number, header_value(response.headers, "Content-Security-Policy"),
              header_value(response.headers, "Content-Type").starts_with("text/html"));
}

const ICoreWebView2HttpRequestHeadersVtbl& headers_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2HttpRequestHeadersVtbl>();
    t.GetHeader = [](ICoreWebView2HttpRequestHeaders* iface, LPCWSTR name, LPWSTR* value) -> HRESULT {
      *value = nullptr;
      for (const auto& [key, text] : self<Headers>(iface)->request->page.headers) {
        if (_wcsicmp(key.c_str(), name) == 0) {
          *value = co_task_text(text);
          return S_OK;
        }
      }
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    };
    return t;
  }();
  return table;
}

const ICoreWebView2WebResourceRequestVtbl& request_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2WebResourceRequestVtbl>();
    t.get_Uri = [](ICoreWebView2WebResourceRequest* iface, LPWSTR* uri) -> HRESULT {
      *uri = co_task_text(self<Request>(iface)->page.uri);
      return S_OK;
    };
    t.get_Method = [](ICoreWebView2WebResourceRequest* iface, LPWSTR* method) -> HRESULT {
      *method = co_task_text(self<Request>(iface)->page.method);
      return S_OK;
    };
    // An empty body yields a null stream and still S_OK, so a request whose body was lost differs
    // from one without a body only by its headers. Each call makes a new stream that reads from
    // the start.
    t.get_Content = [](ICoreWebView2WebResourceRequest* iface, IStream** content) -> HRESULT {
      const std::string& body = self<Request>(iface)->page.body;
      *content = body.empty()
                     ? nullptr
                     : SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size()));
      return S_OK;
    };
    t.get_Headers = [](ICoreWebView2WebResourceRequest* iface, ICoreWebView2HttpRequestHeaders** headers) -> HRESULT {
      auto* request = self<Request>(iface);
      auto* made = make_object<Headers>(headers_table(), "HttpRequestHeaders", {&IID_ICoreWebView2HttpRequestHeaders});
      object_add_ref(request);
      made->request = request;
      *headers = as<ICoreWebView2HttpRequestHeaders>(made);
      return S_OK;
    };
    return t;
  }();
  return table;
}

const ICoreWebView2DeferralVtbl& deferral_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2DeferralVtbl>();
    // Logs the response held at this moment; one put later no longer reaches the log.
    t.Complete = [](ICoreWebView2Deferral* iface) -> HRESULT {
      RequestArgs& args = *self<Deferral>(iface)->args;
      note("Deferral.Complete request=%d", args.number);
      log_answer(args);
      return S_OK;
    };
    return t;
  }();
  return table;
}

const ICoreWebView2WebResourceRequestedEventArgsVtbl& args_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2WebResourceRequestedEventArgsVtbl>();
    t.get_Request = [](ICoreWebView2WebResourceRequestedEventArgs* iface,
                       ICoreWebView2WebResourceRequest** request) -> HRESULT {
      Request* held = self<RequestArgs>(iface)->request;
      object_add_ref(held);
      *request = as<ICoreWebView2WebResourceRequest>(held);
      return S_OK;
    };
    t.get_Response = [](ICoreWebView2WebResourceRequestedEventArgs* iface,
                        ICoreWebView2WebResourceResponse** response) -> HRESULT {
      Response* held = self<RequestArgs>(iface)->response;
      if (held) object_add_ref(held);
      *response = as<ICoreWebView2WebResourceResponse>(held);
      return S_OK;
    };
    t.put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* iface,
                        ICoreWebView2WebResourceResponse* response) -> HRESULT {
      auto* args = self<RequestArgs>(iface);
      note("WebResourceRequestedEventArgs.put_Response request=%d", args->number);
      // The new reference is taken before the old one is dropped: putting the same response twice
      // could otherwise destroy it in between.
      if (response) object_add_ref(self<Response>(response));
      if (args->response) object_release(args->response);
      args->response = self<Response>(response);
      return S_OK;
    };
    t.GetDeferral = [](ICoreWebView2WebResourceRequestedEventArgs* iface, ICoreWebView2Deferral** deferral) -> HRESULT {
      auto* args = self<RequestArgs>(iface);
      note("WebResourceRequestedEventArgs.GetDeferral request=%d", args->number);
      // Read by raise_resource_request after the handlers return, to leave the answer open until
      // Complete.
      args->deferred = true;
      auto* made = make_object<Deferral>(deferral_table(), "Deferral", {&IID_ICoreWebView2Deferral});
      object_add_ref(args);
      made->args = args;
      *deferral = as<ICoreWebView2Deferral>(made);
      return S_OK;
    };
    return t;
  }();
  return table;
}

const ICoreWebView2WebResourceResponseVtbl& response_table() {
  static const auto table = base_table<ICoreWebView2WebResourceResponseVtbl>();
  return table;
}

}  // namespace

// The reason is only logged; status, headers and body are kept for log_answer.
HRESULT make_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                      ICoreWebView2WebResourceResponse** out) {
  auto* response =
      make_object<Response>(response_table(), "WebResourceResponse", {&IID_ICoreWebView2WebResourceResponse});
  response->status = status;
  response->headers = utf8(headers);
  note("Environment.CreateWebResourceResponse status=%d reason=%s", status, utf8(reason).c_str());
  if (content) {
    char chunk[16384];
    ULONG got = 0;
    // A read of zero bytes marks the end of the stream. A memory stream of 40000 bytes comes as
    // 16384, 16384 and 7232, then zero.
    while (SUCCEEDED(content->lpVtbl->Read(content, chunk, sizeof chunk, &got)) && got > 0)
      response->body.append(chunk, got);
  }
  *out = as<ICoreWebView2WebResourceResponse>(response);
  return S_OK;
}

// Raises the event and returns the request's number, which counts from 1 across all web views.
int raise_resource_request(View& view, const PageRequest& page) {
  static int next_number = 0;
  auto* request = make_object<Request>(request_table(), "WebResourceRequest", {&IID_ICoreWebView2WebResourceRequest});
  request->page = page;
  auto* args = make_object<RequestArgs>(args_table(), "WebResourceRequestedEventArgs",
                                        {&IID_ICoreWebView2WebResourceRequestedEventArgs});
  args->number = ++next_number;
  // The reference from make_object passes to the arguments, so the request is not released here.
  args->request = request;
  // Counted before the event, since a handler may take a deferral and complete it before it
  // returns.
  ++open_requests;
  note("raise WebResourceRequested request=%d %s %s", args->number, utf8(page.method.c_str()).c_str(),
       utf8(page.uri.c_str()).c_str());
  view.resource_requested.raise(as<ICoreWebView2>(&view), as<ICoreWebView2WebResourceRequestedEventArgs>(args));
  if (!args->deferred) log_answer(*args);
  // Copied first, because the release may destroy the arguments when no deferral holds them.
  const int number = args->number;
  object_release(args);
  return number;
}

// The settle step adds this to the unanswered dialogs and waits while the sum is above zero, up to
// its limit of ticks.
int unfinished_requests() { return open_requests; }

}  // namespace webview2_double
