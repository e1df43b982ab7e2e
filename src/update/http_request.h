#pragma once
// One asynchronous WinHTTP request, for http_client.cpp: its handle, the
// state its status callback fills, and bounded waits for each operation.
//
// Every operation that may touch the network (send, receive the response,
// ask what has arrived, read) is started on a thread-pool thread, never on
// the thread that waits for it. An asynchronous call may complete on the
// thread that makes it, and some WinHTTP implementations then read the
// network inside that call for as long as the server keeps sending (a
// chunked body whose chunk sizes never end is read and thrown away there);
// started elsewhere, such a call can hold only a pool thread, and the wait
// still ends at its bound. A call that gives up closes the request handle,
// which is how WinHTTP cancels an operation in progress.
#include <windows.h>
#include <winhttp.h>

#include <string>

#include "update/worker_context.h"

struct HandshakeTurns;

// The bound that ended a wait which gave up, for the run log.
enum class HttpBound {
  kNone,
  kPhase,    // the context's deadline (one for a whole phase)
  kHeaders,  // the response headers did not all come in time
  kReceive,  // nothing came of the body for a whole receive wait
  kTooSlow,  // less than kHttpSlowestBytesPerWait came in a whole receive wait
};

struct HttpRequestState;  // shared with WinHTTP and the operation being started

struct HttpRequest {
  HINTERNET handle = nullptr;
  // Set once WinHTTP calls back for the request; from then on the handle is
  // closed by whichever lets go of it last, this owner or an operation
  // still inside a WinHTTP call on it.
  HttpRequestState* state = nullptr;
  HttpBound ended_by = HttpBound::kNone;  // why the last wait gave up, if a bound ended it
  // The request went out: its connection was open and, over TLS, its
  // handshake done. A failure before is one of the connection or handshake.
  bool sent = false;

  HttpRequest() = default;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest() { Release(); }
  // Lets go of the request (closing it unless an operation still holds it);
  // the record can then take another.
  void Release();
};

// Opens a GET request for path on the connection with its callback, the
// launcher's time-outs and WinHTTP's caps on what it takes beyond a body.
bool OpenHttpRequest(HINTERNET connection, const wchar_t* path, DWORD flags, HttpRequest* request);

// Sends the request (with extra header lines, or none) and waits for its
// response headers, both by deadline_ms (a GetTickCount64 value). With
// turns, the send waits for its handshake turn (handshake_turns.h) and holds
// it until the request has gone out.
bool SendAndAwaitHeaders(const WorkerContext& context, HttpRequest* request,
                         const std::wstring& extra_header, ULONGLONG deadline_ms, HandshakeTurns* turns);

// How much of the body has arrived (0 at its end), within one receive wait.
bool AwaitDataAvailable(const WorkerContext& context, HttpRequest* request, DWORD* available);

// Reads at most ask bytes into the request's buffer. A read of more than had
// arrived may take longer than one receive wait: some stacks complete it
// only once it is full, so it gets the time those bytes take on a very slow
// link on top.
bool ReadIntoBuffer(const WorkerContext& context, HttpRequest* request, DWORD ask, bool beyond_arrived,
                    DWORD* got);

// The bytes of the last read.
const unsigned char* RequestBuffer(const HttpRequest& request);

// WinHTTP's error code of a failed operation and the certificate's faults
// (0 when none), for the run log.
void RequestErrors(const HttpRequest& request, DWORD* error, DWORD* secure_flags);
