#include "update/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/run_log.h"

uint32_t http_header_deadline_ms = kHttpHeaderDeadlineMs;

// The session is asynchronous only so that a call can stop waiting: a
// request that passes its deadline, or a cancel, closes the request handle,
// which is how WinHTTP ends an operation in progress. The calls still block
// their caller from start to end, one operation at a time.

namespace {

// Owns one WinHTTP handle. Declared session, connection, request in that
// order, so leaving a scope closes request, connection, session.
struct ScopedInternet {
  HINTERNET handle = nullptr;
  explicit ScopedInternet(HINTERNET h) : handle(h) {}
  ScopedInternet(const ScopedInternet&) = delete;
  ScopedInternet& operator=(const ScopedInternet&) = delete;
  ~ScopedInternet() {
    if (handle) WinHttpCloseHandle(handle);
  }
};

constexpr DWORD kHostNameChars = 256;
constexpr DWORD kUrlPathChars = 2048;
constexpr int kResolveTimeoutMs = 10000;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kSendTimeoutMs = 30000;
constexpr int kReceiveTimeoutMs = 60000;  // per wait for data, not per transfer
constexpr DWORD kCancelPollMs = 50;       // how soon a cancel is seen while the network is quiet
constexpr DWORD kRetryPauseMs = 250;      // before the one retry of a request whose connection broke
// What WinHTTP itself takes from a server beyond a body: the response
// headers (a static host sends well under a kibibyte) and what it reads and
// throws away of a response it does not hand over, such as a redirect's
// body, before it reuses the connection. Windows' WinHTTP enforces both;
// Wine's accepts them and ignores them, so under Wine only the header
// deadline bounds a server that never ends its headers.
constexpr DWORD kMaxResponseHeaderBytes = 64 * 1024;
constexpr DWORD kMaxResponseDrainBytes = 64 * 1024;

// Read buffers, kept for the next request instead of freed: a request gives
// its buffer back only once WinHTTP has let go of the request, so a read
// still pending after a call gave up can never land in a buffer in use.
std::mutex spare_buffers_lock;
std::vector<std::unique_ptr<unsigned char[]>> spare_buffers;

std::unique_ptr<unsigned char[]> TakeReadBuffer() {
  {
    std::lock_guard<std::mutex> hold(spare_buffers_lock);
    if (!spare_buffers.empty()) {
      std::unique_ptr<unsigned char[]> buffer = std::move(spare_buffers.back());
      spare_buffers.pop_back();
      return buffer;
    }
  }
  return std::unique_ptr<unsigned char[]>(new unsigned char[kHttpReadBlockBytes]);
}

void GiveBackReadBuffer(std::unique_ptr<unsigned char[]> buffer) {
  std::lock_guard<std::mutex> hold(spare_buffers_lock);
  spare_buffers.push_back(std::move(buffer));
}

// One request's completions, shared with WinHTTP's status callback. Once it
// is the request's context WinHTTP owns it, and it is freed at the
// handle-closing notice, the last callback for that request: a call that
// gave up may leave WinHTTP still working on the request for a while.
struct RequestState {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  DWORD completion = 0;  // status of the operation that finished; 0 while one runs
  DWORD count = 0;       // bytes available or read, with those two completions
  DWORD error = 0;         // WinHTTP's error code of a failed operation, for the run log
  DWORD secure_flags = 0;  // why the server's certificate was refused, if it was
  std::unique_ptr<unsigned char[]> buffer;  // the target of every read
};

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD info_length) {
  RequestState* state = reinterpret_cast<RequestState*>(context);
  if (!state) return;
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    GiveBackReadBuffer(std::move(state->buffer));
    delete state;
    return;
  }
  DWORD count = 0;
  DWORD error = 0;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
      // Comes before the request's error; only noted for the run log.
      AcquireSRWLockExclusive(&state->lock);
      state->secure_flags = *static_cast<const DWORD*>(info);
      ReleaseSRWLockExclusive(&state->lock);
      return;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      error = static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError;
      break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      count = *static_cast<const DWORD*>(info);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      count = info_length;
      break;
    default:
      return;
  }
  AcquireSRWLockExclusive(&state->lock);
  state->completion = status;
  state->count = count;
  if (error != 0) state->error = error;
  WakeAllConditionVariable(&state->changed);
  ReleaseSRWLockExclusive(&state->lock);
}

// Waits for the operation just started. False when it failed, when the
// deadline (a tick count; 0 for none beyond WinHTTP's own time-outs) passed
// or when a cancel came first; the caller then closes the request.
bool AwaitCompletion(const WorkerContext& context, RequestState* state, DWORD expected,
                     ULONGLONG deadline_ms, DWORD* count) {
  bool done = false;
  if (context.deadline_ms != 0 && (deadline_ms == 0 || context.deadline_ms < deadline_ms))
    deadline_ms = context.deadline_ms;
  AcquireSRWLockExclusive(&state->lock);
  for (;;) {
    if (state->completion != 0) {
      done = state->completion == expected;
      if (count) *count = state->count;
      state->completion = 0;
      break;
    }
    if (context.cancel->load()) break;
    DWORD wait = kCancelPollMs;
    if (deadline_ms != 0) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline_ms) break;
      if (deadline_ms - now < wait) wait = static_cast<DWORD>(deadline_ms - now);
    }
    SleepConditionVariableSRW(&state->changed, &state->lock, wait, 0);
  }
  ReleaseSRWLockExclusive(&state->lock);
  return done;
}

// The session and connection of one call, and the URL's path.
struct Connection {
  ScopedInternet session{nullptr};
  ScopedInternet connection{nullptr};
  DWORD request_flags = 0;
  wchar_t path[kUrlPathChars] = {};
};

HINTERNET OpenSessionHandle() {
  return WinHttpOpen(kHttpUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                     WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
}

// Connects on the kept session when there is one, else on a session of its own.
bool OpenConnection(const std::wstring& url, HINTERNET kept_session, Connection* out) {
  wchar_t host[kHostNameChars] = {};
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = kHostNameChars;
  parts.lpszUrlPath = out->path;
  parts.dwUrlPathLength = kUrlPathChars;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return false;
  HINTERNET session = kept_session;
  if (!session) {
    out->session.handle = OpenSessionHandle();
    if (!out->session.handle) return false;
    session = out->session.handle;
  }
  out->connection.handle = WinHttpConnect(session, host, parts.nPort, 0);
  if (!out->connection.handle) return false;
  out->request_flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  return true;
}

struct Request {
  ScopedInternet handle{nullptr};
  RequestState* state = nullptr;  // WinHTTP's once set; valid until the handle is closed
};

// Sends one GET on the connection (with an extra header line, or none) and
// waits for its response headers, all within the header deadline. The
// request stays open for its body.
bool SendGet(const WorkerContext& context, const Connection& connection,
             const std::wstring& extra_header, Request* request, DWORD* status) {
  request->handle.handle = WinHttpOpenRequest(connection.connection.handle, L"GET", connection.path,
                                              nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              connection.request_flags);
  if (!request->handle.handle) return false;
  const HINTERNET handle = request->handle.handle;
  std::unique_ptr<RequestState> state(new RequestState);
  state->buffer = TakeReadBuffer();
  if (WinHttpSetStatusCallback(handle, OnRequestStatus,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES |
                                   WINHTTP_CALLBACK_FLAG_SECURE_FAILURE,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK)
    return false;
  DWORD_PTR state_value = reinterpret_cast<DWORD_PTR>(state.get());
  if (!WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &state_value, sizeof state_value))
    return false;
  request->state = state.release();

  if (!WinHttpSetTimeouts(handle, kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs, kReceiveTimeoutMs))
    return false;
  DWORD header_bytes = kMaxResponseHeaderBytes;
  DWORD drain_bytes = kMaxResponseDrainBytes;
  if (!WinHttpSetOption(handle, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &header_bytes, sizeof header_bytes) ||
      !WinHttpSetOption(handle, WINHTTP_OPTION_MAX_RESPONSE_DRAIN_SIZE, &drain_bytes, sizeof drain_bytes))
    return false;
  const ULONGLONG deadline = GetTickCount64() + http_header_deadline_ms;
  const bool sent = extra_header.empty()
                        ? WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                             WINHTTP_NO_REQUEST_DATA, 0, 0, state_value)
                        : WinHttpSendRequest(handle, extra_header.c_str(),
                                             static_cast<DWORD>(extra_header.size()),
                                             WINHTTP_NO_REQUEST_DATA, 0, 0, state_value);
  if (!sent || !AwaitCompletion(context, request->state,
                                WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, deadline, nullptr))
    return false;
  if (!WinHttpReceiveResponse(handle, nullptr) ||
      !AwaitCompletion(context, request->state, WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, deadline,
                       nullptr))
    return false;
  DWORD status_size = sizeof *status;
  return WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, status, &status_size,
                             WINHTTP_NO_HEADER_INDEX) != FALSE;
}

// How long a read of more than has arrived may take before the reads go
// back to taking only what has arrived; one that came within half of it
// lets the next ask for twice as much.
constexpr ULONGLONG kReadPaceMs = 100;
// The first read of more than has arrived, once that much has come at once.
constexpr DWORD kFirstReadBytes = 8192;

// One read into the request's buffer; false when it failed or a cancel came.
bool ReadInto(const WorkerContext& context, const Request& request, DWORD ask, DWORD* got) {
  return WinHttpReadData(request.handle.handle, request.state->buffer.get(), ask, nullptr) &&
         AwaitCompletion(context, request.state, WINHTTP_CALLBACK_STATUS_READ_COMPLETE, 0, got);
}

// The body, block by block until the server has no more. Each round takes
// what has arrived, and then, while the link keeps up, asks for more: some
// stacks complete such a read only once it is full, so its size follows the
// link's pace (it doubles after a read that came quickly and stops after one
// that did not), and it is asked for only once what had arrived was taken,
// so it is a wait a cancel can end rather than a blocking call. No read
// crosses a multiple of kHttpReadBlockBytes of the body: a caller that
// gathers blocks of that size (the download writer) then holds a whole one
// after such a read, not half of one waiting for the next. When the server
// pauses, a read in flight keeps what it has until the pause ends.
// A body longer than limit fails before the block that would pass it is
// handed on; *received counts what was.
bool ReadBody(const WorkerContext& context, const Request& request, uint64_t limit,
              const HttpBodyCallback& on_block, uint64_t* received) {
  const HINTERNET handle = request.handle.handle;
  DWORD pace = 0;  // what a read may ask for beyond what has arrived; 0: nothing
  const auto deliver = [&](DWORD got) {
    if (got > limit - *received) return false;
    *received += got;
    return on_block(request.state->buffer.get(), static_cast<uint32_t>(got));
  };
  const auto to_boundary = [&] {
    return kHttpReadBlockBytes - static_cast<DWORD>(*received % kHttpReadBlockBytes);
  };
  for (;;) {
    if (context.cancel->load()) return false;
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(handle, nullptr) ||
        !AwaitCompletion(context, request.state, WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, 0, &available))
      return false;
    if (available == 0) return true;
    const DWORD ask = available < to_boundary() ? available : to_boundary();
    DWORD got = 0;
    if (!ReadInto(context, request, ask, &got)) return false;
    if (got == 0) return true;
    if (!deliver(got)) return false;
    // A full buffer's worth at once says the data comes faster than it is taken.
    if (pace == 0 && available >= kFirstReadBytes / 2) pace = kFirstReadBytes;
    if (pace == 0 || got < available) continue;  // something is still waiting to be taken
    const DWORD more = pace < to_boundary() ? pace : to_boundary();
    const ULONGLONG started = GetTickCount64();
    if (!ReadInto(context, request, more, &got)) return false;
    if (got == 0) return true;
    const ULONGLONG took = GetTickCount64() - started;
    if (!deliver(got)) return false;
    if (got < more || took > kReadPaceMs) pace = 0;  // the body may be ending, or the link slowed down
    else if (more == pace && took <= kReadPaceMs / 2) pace = pace * 2 < kHttpReadBlockBytes ? pace * 2 : kHttpReadBlockBytes;
  }
}

// Why a call failed, gathered for its one run-log line.
struct HttpFailure {
  DWORD status = 0;        // the response's status, 0 before one came
  DWORD error = 0;         // WinHTTP's or the system's error code, 0 when none was given
  DWORD secure_flags = 0;  // the certificate's faults, when it was refused
  const char* what = nullptr;  // a fault of the response itself, when that was it
};

// The request's own error, else the error of the call that just failed.
void NoteRequestFailure(const Request& request, DWORD status, HttpFailure* failure) {
  const DWORD last_error = GetLastError();
  failure->status = status;
  if (request.state) {
    AcquireSRWLockExclusive(&request.state->lock);
    failure->error = request.state->error;
    failure->secure_flags = request.state->secure_flags;
    ReleaseSRWLockExclusive(&request.state->lock);
  }
  if (failure->error == 0 && status == 0) failure->error = last_error;
}

bool IsCertificateError(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return true;
    default:
      return false;
  }
}

// One line per failed call: the URL and what went wrong, in words a support
// team can act on.
void LogHttpFailure(const WorkerContext& context, const std::wstring& url, const HttpFailure& failure,
                    const char* refusal) {
  char cause[160];
  if (context.cancel->load()) {
    snprintf(cause, sizeof cause, "cancelled");
  } else if (failure.what) {
    snprintf(cause, sizeof cause, "%s (status %lu)", failure.what, failure.status);
  } else if (refusal) {
    snprintf(cause, sizeof cause, "%s (status %lu)", refusal, failure.status);
  } else if (failure.error == ERROR_WINHTTP_REDIRECT_FAILED) {
    snprintf(cause, sizeof cause, "redirect refused (WinHTTP error %lu)", failure.error);
  } else if (failure.secure_flags != 0 || IsCertificateError(failure.error)) {
    snprintf(cause, sizeof cause, "certificate refused (WinHTTP error %lu, flags 0x%lx)", failure.error,
             failure.secure_flags);
  } else if (failure.error != 0) {
    snprintf(cause, sizeof cause, "WinHTTP error %lu", failure.error);
  } else if (failure.status != 0 && failure.status != 200 && failure.status != 206) {
    snprintf(cause, sizeof cause, "HTTP status %lu", failure.status);
  } else {
    snprintf(cause, sizeof cause, "no answer in time (status %lu)", failure.status);
  }
  RunLog("http GET %s failed: %s", LogText(url).c_str(), cause);
}

// Whether a request that got no answer failed with its connection: reset
// or closed under it, or a TLS handshake that broke off without a word on
// the certificate (a refused one comes with its reasons). Some WinHTTP
// implementations hand the security package's own internal error up as is
// instead of the channel error it stands for.
bool IsBrokenConnection(const HttpFailure& failure) {
  if (failure.status != 0 || failure.secure_flags != 0) return false;
  return failure.error == ERROR_WINHTTP_CONNECTION_ERROR || failure.error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR ||
         failure.error == static_cast<DWORD>(SEC_E_INTERNAL_ERROR);
}

// SendGet, noting why it failed. A call over a kept session sends a request
// whose connection broke before any answer came once more, on a connection
// of its own: such a session keeps several connections busy and hands them
// on, so one of them breaking is no verdict on the server, and nothing of
// that request reached the caller, so every byte is still checked as before.
// *retry_left is the call's one retry.
bool SendGetLogged(const WorkerContext& context, const Connection& connection, const std::wstring& url,
                   const std::wstring& extra_header, bool* retry_left, Request* request, DWORD* status,
                   HttpFailure* failure) {
  if (SendGet(context, connection, extra_header, request, status)) return true;
  NoteRequestFailure(*request, *status, failure);
  if (!*retry_left || context.cancel->load() || !IsBrokenConnection(*failure)) return false;
  *retry_left = false;
  RunLog("http GET %s: connection broke before an answer (WinHTTP error %lu), asking once more",
         LogText(url).c_str(), failure->error);
  // Connections that break together (a link's hiccup, a server shedding
  // load) break again if asked at once; the pause is short and a cancel ends it.
  for (DWORD waited = 0; waited < kRetryPauseMs && !context.cancel->load(); waited += kCancelPollMs)
    Sleep(kCancelPollMs);
  if (context.cancel->load()) return false;
  *failure = HttpFailure();
  *status = 0;
  WinHttpCloseHandle(request->handle.handle);  // WinHTTP frees its state at the closing notice
  request->handle.handle = nullptr;
  request->state = nullptr;
  if (SendGet(context, connection, extra_header, request, status)) return true;
  NoteRequestFailure(*request, *status, failure);
  return false;
}

bool GetWhole(const WorkerContext& context, const Connection& connection, const std::wstring& url,
              bool* retry_left, const HttpBodyCallback& on_block, HttpFailure* failure) {
  Request request;
  DWORD status = 0;
  if (!SendGetLogged(context, connection, url, std::wstring(), retry_left, &request, &status, failure))
    return false;
  if (status != 200) {
    NoteRequestFailure(request, status, failure);
    return false;
  }
  uint64_t received = 0;
  if (ReadBody(context, request, UINT64_MAX, on_block, &received)) return true;
  NoteRequestFailure(request, status, failure);
  return false;
}

// The response's validator for a later If-Range: a strong ETag (a weak one
// may not be used for ranges), else its Last-Modified date; empty for none.
std::wstring Validator(HINTERNET request) {
  for (const DWORD query : {static_cast<DWORD>(WINHTTP_QUERY_ETAG), static_cast<DWORD>(WINHTTP_QUERY_LAST_MODIFIED)}) {
    wchar_t text[256] = {};
    DWORD size = sizeof text - sizeof text[0];
    if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text, &size, WINHTTP_NO_HEADER_INDEX))
      continue;
    const std::wstring value(text, size / sizeof text[0]);
    if (query == WINHTTP_QUERY_ETAG && (value.empty() || value.compare(0, 2, L"W/") == 0)) continue;
    if (!value.empty()) return value;
  }
  return std::wstring();
}

std::wstring ContentRange(HINTERNET request) {
  wchar_t text[128] = {};
  DWORD size = sizeof text - sizeof text[0];
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_RANGE, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                           WINHTTP_NO_HEADER_INDEX))
    return std::wstring();
  return std::wstring(text, size / sizeof text[0]);
}

// What a call asks for: the body from `from` up to `end` (of a body of `size`
// bytes), and whether a server that answers with the whole body instead
// (status 200) is taken as it comes, or refused: a caller that wants only
// some bytes of a large object must not be handed all of it.
struct BodyRange {
  uint64_t from = 0;
  uint64_t end = 0;
  bool whole_allowed = true;
};

// The body's range: one plain GET when that is the whole of a body of at most
// piece_bytes, otherwise Range requests of at most piece_bytes (with
// If-Range when continuing), each answered by exactly that range. Only the
// first answer may be the whole body (status 200), and only where allowed.
bool GetPieces(HINTERNET kept_session, const WorkerContext& context, const std::wstring& url, uint64_t size,
               uint64_t piece_bytes, const BodyRange& wanted, const std::wstring& if_range, bool* whole,
               std::wstring* validator, const HttpBodyCallback& on_block, HttpFailure* failure) {
  Connection connection;
  if (!OpenConnection(url, kept_session, &connection)) {
    failure->error = GetLastError();
    return false;
  }
  bool retry_left = kept_session != nullptr;
  const bool plain = wanted.from == 0 && wanted.end == size && (piece_bytes == 0 || size <= piece_bytes);
  if (plain && !validator) return GetWhole(context, connection, url, &retry_left, on_block, failure);
  if (piece_bytes == 0) piece_bytes = size;
  for (uint64_t first = wanted.from; plain || first < wanted.end;) {
    const uint64_t length = wanted.end - first < piece_bytes ? wanted.end - first : piece_bytes;
    const std::wstring range = std::to_wstring(first) + L"-" + std::to_wstring(first + length - 1);
    std::wstring header;
    if (!plain) header = L"Range: bytes=" + range;
    if (!plain && wanted.from != 0 && !if_range.empty()) header += L"\r\nIf-Range: " + if_range;
    Request request;
    DWORD status = 0;
    if (!SendGetLogged(context, connection, url, header, &retry_left, &request, &status, failure)) return false;
    const bool first_answer = first == wanted.from;
    if (first_answer && validator) *validator = Validator(request.handle.handle);
    uint64_t received = 0;
    // Only the first answer may be the whole file; later ones must be pieces.
    if (status == 200 && first_answer && (plain || wanted.whole_allowed)) {
      if (whole) *whole = true;
      if (ReadBody(context, request, UINT64_MAX, on_block, &received)) return true;
      NoteRequestFailure(request, status, failure);
      return false;
    }
    if (status == 200 && first_answer) {
      if (whole) *whole = true;
      failure->status = status;
      failure->what = "the server answered a range with the whole file";
      return false;
    }
    if (plain || status != 206) {
      NoteRequestFailure(request, status, failure);
      return false;
    }
    if (ContentRange(request.handle.handle) != L"bytes " + range + L"/" + std::to_wstring(size)) {
      failure->status = status;
      failure->what = "Content-Range not the piece asked for";
      return false;
    }
    if (!ReadBody(context, request, length, on_block, &received) || received != length) {
      NoteRequestFailure(request, status, failure);
      if (failure->error == 0 && received != length) failure->what = "piece of the wrong length";
      return false;
    }
    first += length;
  }
  return true;
}

// A call that fails leaves one line in the run log; `refusal` names the
// cause when the body callback said no. Without one, the receiver says why
// itself: a download's writer knows whether its file failed (too long, a
// disk error) or only stopped because another one did, which is no failure
// of this request; so does a download stopped through its cancel flag
// (another file failed, or the window closed).
// *status_out, when given, gets the last response's status (0 when none came).
bool GetAndLog(HINTERNET kept_session, const WorkerContext& context, const std::wstring& url, uint64_t size,
               uint64_t piece_bytes, const BodyRange& wanted, const std::wstring& if_range, bool* whole,
               std::wstring* validator, const HttpBodyCallback& on_block, const char* refusal,
               uint32_t* status_out = nullptr) {
  bool refused = false;
  const HttpBodyCallback watched = [&on_block, &refused](const unsigned char* data, uint32_t count) {
    if (on_block(data, count)) return true;
    refused = true;
    return false;
  };
  HttpFailure failure;
  const bool ok = GetPieces(kept_session, context, url, size, piece_bytes, wanted, if_range, whole, validator,
                            watched, &failure);
  if (status_out) *status_out = ok ? 200 : static_cast<uint32_t>(failure.status);
  if (ok) return true;
  // A caller that asks for the status decides what "not here" means (a
  // server without entry.txt is no fault); everything else is logged.
  const bool not_here = status_out && failure.status == 404 && failure.error == 0 && !refused;
  const bool receivers_own = !refusal && (refused || context.cancel->load());
  if (!not_here && !receivers_own) LogHttpFailure(context, url, failure, refused ? refusal : nullptr);
  return false;
}

constexpr char kRefused[] = "body refused by the receiver";

BodyRange WholeBody(uint64_t size) { return BodyRange{0, size, true}; }

}  // namespace

struct HttpSession {
  HINTERNET handle = nullptr;
};

HttpSession* OpenHttpSession() {
  const HINTERNET handle = OpenSessionHandle();
  return handle ? new HttpSession{handle} : nullptr;
}

void CloseHttpSession(HttpSession* session) {
  if (!session) return;
  WinHttpCloseHandle(session->handle);
  delete session;
}

bool HttpGet(const WorkerContext& context, const std::wstring& url,
             const HttpBodyCallback& on_block) {
  return GetAndLog(nullptr, context, url, 0, 0, WholeBody(0), std::wstring(), nullptr, nullptr, on_block, kRefused);
}

bool HttpGetPieces(const WorkerContext& context, const std::wstring& url, uint64_t size,
                   uint64_t piece_bytes, const HttpBodyCallback& on_block) {
  return GetAndLog(nullptr, context, url, size, piece_bytes, WholeBody(size), std::wstring(), nullptr, nullptr,
                   on_block, nullptr);
}

bool HttpGetPiecesOn(HttpSession* session, const WorkerContext& context, const std::wstring& url,
                     uint64_t size, uint64_t piece_bytes, const HttpBodyCallback& on_block) {
  return GetAndLog(session ? session->handle : nullptr, context, url, size, piece_bytes, WholeBody(size),
                   std::wstring(), nullptr, nullptr, on_block, nullptr);
}

bool HttpGetRestOn(HttpSession* session, const WorkerContext& context, const std::wstring& url, uint64_t size,
                   uint64_t piece_bytes, const HttpResume& resume, bool* whole, std::wstring* validator,
                   const HttpBodyCallback& on_block) {
  return GetAndLog(session ? session->handle : nullptr, context, url, size, piece_bytes,
                   BodyRange{resume.from, size, true}, resume.validator, whole, validator, on_block, nullptr);
}

bool HttpGetRangeOn(HttpSession* session, const WorkerContext& context, const std::wstring& url, uint64_t size,
                    uint64_t first, uint64_t length, bool* ignored, const HttpBodyCallback& on_block) {
  if (ignored) *ignored = false;
  return GetAndLog(session ? session->handle : nullptr, context, url, size, kHttpPieceBytes,
                   BodyRange{first, first + length, false}, std::wstring(), ignored, nullptr, on_block, nullptr);
}

bool HttpGetString(const WorkerContext& context, const std::wstring& url, std::string* body,
                   size_t max_bytes, uint32_t* status) {
  body->clear();
  const std::string over_cap = "body over its cap of " + std::to_string(max_bytes) + " bytes";
  return GetAndLog(nullptr, context, url, 0, 0, WholeBody(0), std::wstring(), nullptr, nullptr,
                   [body, max_bytes](const unsigned char* data, uint32_t count) {
                     if (count > max_bytes || body->size() > max_bytes - count) return false;
                     body->append(reinterpret_cast<const char*>(data), count);
                     return true;
                   },
                   over_cap.c_str(), status);
}
