#include "update/http_request.h"

#include <memory>
#include <mutex>
#include <vector>

#include "update/handshake_turns.h"
#include "update/http_client.h"

uint32_t http_receive_wait_ms = kHttpReceiveWaitMs;

namespace {

constexpr int kResolveTimeoutMs = 10000;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kSendTimeoutMs = 30000;
constexpr DWORD kCancelPollMs = 50;  // how soon a cancel is seen while the network is quiet
// What WinHTTP itself takes from a server beyond a body: the response
// headers (a static host sends well under a kibibyte) and what it reads and
// throws away of a response it does not hand over, such as a redirect's
// body, before it reuses the connection. Windows' WinHTTP enforces both;
// Wine's accepts them and ignores them, so under Wine only the header
// deadline bounds a server that never ends its headers.
constexpr DWORD kMaxResponseHeaderBytes = 64 * 1024;
constexpr DWORD kMaxResponseDrainBytes = 64 * 1024;
// The slowest link a read of more than had arrived is waited for, on top of
// the receive wait: such a read is asked for only while the link is fast.
constexpr ULONGLONG kSlowestReadBytesPerSecond = 1024;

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

}  // namespace

// One request's completions. Freed by the last of two: WinHTTP's
// handle-closing notice (its last callback for the request) and the last
// user (the owner, or an operation still inside a WinHTTP call); the last
// user closes the handle. A call that gave up may leave WinHTTP, or an
// operation's thread, working on the request for a while.
struct HttpRequestState {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  HINTERNET handle = nullptr;
  int users = 1;              // under lock: the owner, and each operation being started
  bool winhttp_done = false;  // under lock: the handle-closing notice came
  DWORD completion = 0;       // status of the operation that finished; 0 while one runs
  DWORD count = 0;            // bytes available or read, with those two completions
  DWORD error = 0;            // WinHTTP's error code of a failed operation, for the run log
  DWORD secure_flags = 0;     // why the server's certificate was refused, if it was
  std::unique_ptr<unsigned char[]> buffer;  // the target of every read
};

namespace {

void FreeState(HttpRequestState* state) {
  GiveBackReadBuffer(std::move(state->buffer));
  delete state;
}

// One user lets go; the last one closes the handle.
void LetGo(HttpRequestState* state) {
  AcquireSRWLockExclusive(&state->lock);
  const bool last = --state->users == 0;
  const bool closed = state->winhttp_done;  // by WinHTTP itself, with a parent handle
  const HINTERNET handle = state->handle;
  ReleaseSRWLockExclusive(&state->lock);
  if (!last) return;
  if (closed) FreeState(state);
  else WinHttpCloseHandle(handle);  // the closing notice frees the state
}

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD info_length) {
  HttpRequestState* state = reinterpret_cast<HttpRequestState*>(context);
  if (!state) return;
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    AcquireSRWLockExclusive(&state->lock);
    state->winhttp_done = true;
    const bool unused = state->users == 0;
    ReleaseSRWLockExclusive(&state->lock);
    if (unused) FreeState(state);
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

enum class Operation { kSend, kReceive, kQueryData, kRead };

struct OperationStart {
  HttpRequestState* state = nullptr;
  Operation operation = Operation::kSend;
  std::wstring header;  // for kSend: extra header lines, or none
  DWORD ask = 0;        // for kRead
};

// A pool thread's part: the WinHTTP call itself. A call refused at once
// reports no completion of its own, so its error is posted as one.
void CALLBACK RunOperation(PTP_CALLBACK_INSTANCE, void* context) {
  const std::unique_ptr<OperationStart> start(static_cast<OperationStart*>(context));
  HttpRequestState* state = start->state;
  const HINTERNET handle = state->handle;
  BOOL started = FALSE;
  switch (start->operation) {
    case Operation::kSend:
      started = start->header.empty()
                    ? WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                                         reinterpret_cast<DWORD_PTR>(state))
                    : WinHttpSendRequest(handle, start->header.c_str(), static_cast<DWORD>(start->header.size()),
                                         WINHTTP_NO_REQUEST_DATA, 0, 0, reinterpret_cast<DWORD_PTR>(state));
      break;
    case Operation::kReceive:
      started = WinHttpReceiveResponse(handle, nullptr);
      break;
    case Operation::kQueryData:
      started = WinHttpQueryDataAvailable(handle, nullptr);
      break;
    case Operation::kRead:
      started = WinHttpReadData(handle, state->buffer.get(), start->ask, nullptr);
      break;
  }
  if (!started) {
    const DWORD error = GetLastError();
    AcquireSRWLockExclusive(&state->lock);
    state->completion = WINHTTP_CALLBACK_STATUS_REQUEST_ERROR;
    if (state->error == 0) state->error = error;
    WakeAllConditionVariable(&state->changed);
    ReleaseSRWLockExclusive(&state->lock);
  }
  LetGo(state);
}

// Starts the operation on a pool thread, which holds the request until its
// call returns, so the handle stays open under it.
bool StartOperation(HttpRequest* request, Operation operation, const std::wstring& header, DWORD ask) {
  std::unique_ptr<OperationStart> start(new OperationStart);
  start->state = request->state;
  start->operation = operation;
  start->header = header;
  start->ask = ask;
  AcquireSRWLockExclusive(&request->state->lock);
  ++request->state->users;
  ReleaseSRWLockExclusive(&request->state->lock);
  if (TrySubmitThreadpoolCallback(RunOperation, start.get(), nullptr)) {
    start.release();
    return true;
  }
  AcquireSRWLockExclusive(&request->state->lock);
  --request->state->users;  // the owner still holds it: this never closes
  ReleaseSRWLockExclusive(&request->state->lock);
  return false;
}

// Waits for the operation just started. False when it failed, when the
// bound (deadline_ms, a tick count, or the context's deadline if that comes
// first) passed, or when a cancel came first; the caller then lets go of the
// request, which cancels whatever WinHTTP still does for it.
bool AwaitCompletion(const WorkerContext& context, HttpRequest* request, DWORD expected, ULONGLONG deadline_ms,
                     HttpBound bound, DWORD* count) {
  HttpRequestState* state = request->state;
  if (context.deadline_ms != 0 && context.deadline_ms <= deadline_ms) {
    deadline_ms = context.deadline_ms;
    bound = HttpBound::kPhase;
  }
  bool done = false;
  AcquireSRWLockExclusive(&state->lock);
  for (;;) {
    if (state->completion != 0) {
      done = state->completion == expected;
      if (count) *count = state->count;
      state->completion = 0;
      break;
    }
    if (context.cancel->load()) break;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline_ms) {
      request->ended_by = bound;
      break;
    }
    const DWORD wait = deadline_ms - now < kCancelPollMs ? static_cast<DWORD>(deadline_ms - now) : kCancelPollMs;
    SleepConditionVariableSRW(&state->changed, &state->lock, wait, 0);
  }
  ReleaseSRWLockExclusive(&state->lock);
  return done;
}

bool Run(const WorkerContext& context, HttpRequest* request, Operation operation, const std::wstring& header,
         DWORD ask, DWORD expected, ULONGLONG deadline_ms, HttpBound bound, DWORD* count) {
  return StartOperation(request, operation, header, ask) &&
         AwaitCompletion(context, request, expected, deadline_ms, bound, count);
}

}  // namespace

void HttpRequest::Release() {
  if (state) LetGo(state);
  else if (handle) WinHttpCloseHandle(handle);
  handle = nullptr;
  state = nullptr;
  ended_by = HttpBound::kNone;
  sent = false;
}

bool OpenHttpRequest(HINTERNET connection, const wchar_t* path, DWORD flags, HttpRequest* request) {
  request->handle = WinHttpOpenRequest(connection, L"GET", path, nullptr, WINHTTP_NO_REFERER,
                                       WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (!request->handle) return false;
  const HINTERNET handle = request->handle;
  std::unique_ptr<HttpRequestState> state(new HttpRequestState);
  state->handle = handle;
  state->buffer = TakeReadBuffer();
  if (WinHttpSetStatusCallback(handle, OnRequestStatus,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES |
                                   WINHTTP_CALLBACK_FLAG_SECURE_FAILURE,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK)
    return false;
  DWORD_PTR state_value = reinterpret_cast<DWORD_PTR>(state.get());
  if (!WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &state_value, sizeof state_value)) return false;
  request->state = state.release();

  if (!WinHttpSetTimeouts(handle, kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs,
                          static_cast<int>(kHttpReceiveWaitMs)))
    return false;
  DWORD header_bytes = kMaxResponseHeaderBytes;
  DWORD drain_bytes = kMaxResponseDrainBytes;
  return WinHttpSetOption(handle, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &header_bytes, sizeof header_bytes) &&
         WinHttpSetOption(handle, WINHTTP_OPTION_MAX_RESPONSE_DRAIN_SIZE, &drain_bytes, sizeof drain_bytes);
}

bool SendAndAwaitHeaders(const WorkerContext& context, HttpRequest* request, const std::wstring& extra_header,
                         ULONGLONG deadline_ms, HandshakeTurns* turns) {
  if (turns && !TakeHandshakeTurn(turns, [&] {
        const ULONGLONG now = GetTickCount64();
        if (context.deadline_ms != 0 && now >= context.deadline_ms && context.deadline_ms <= deadline_ms)
          request->ended_by = HttpBound::kPhase;
        else if (now >= deadline_ms)
          request->ended_by = HttpBound::kHeaders;
        return context.cancel->load() || request->ended_by != HttpBound::kNone;
      }))
    return false;
  // WinHTTP completes the send once the request is written, after the
  // connection and its handshake, before any answer.
  request->sent = Run(context, request, Operation::kSend, extra_header, 0, WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE,
                      deadline_ms, HttpBound::kHeaders, nullptr);
  if (turns) EndHandshakeTurn(turns, request->sent);
  return request->sent && Run(context, request, Operation::kReceive, std::wstring(), 0,
                              WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, deadline_ms, HttpBound::kHeaders, nullptr);
}

bool AwaitDataAvailable(const WorkerContext& context, HttpRequest* request, DWORD* available) {
  return Run(context, request, Operation::kQueryData, std::wstring(), 0, WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE,
             GetTickCount64() + http_receive_wait_ms, HttpBound::kReceive, available);
}

bool ReadIntoBuffer(const WorkerContext& context, HttpRequest* request, DWORD ask, bool beyond_arrived,
                    DWORD* got) {
  ULONGLONG deadline_ms = GetTickCount64() + http_receive_wait_ms;
  if (beyond_arrived) deadline_ms += ask * 1000ull / kSlowestReadBytesPerSecond;
  return Run(context, request, Operation::kRead, std::wstring(), ask, WINHTTP_CALLBACK_STATUS_READ_COMPLETE,
             deadline_ms, HttpBound::kReceive, got);
}

const unsigned char* RequestBuffer(const HttpRequest& request) { return request.state->buffer.get(); }

void RequestErrors(const HttpRequest& request, DWORD* error, DWORD* secure_flags) {
  *error = 0;
  *secure_flags = 0;
  if (!request.state) return;
  AcquireSRWLockExclusive(&request.state->lock);
  *error = request.state->error;
  *secure_flags = request.state->secure_flags;
  ReleaseSRWLockExclusive(&request.state->lock);
}
