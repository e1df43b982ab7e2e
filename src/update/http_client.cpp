#include "update/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <string>

#include "core/run_log.h"
#include "update/handshake_turns.h"
#include "update/http_request.h"

uint32_t http_header_deadline_ms = kHttpHeaderDeadlineMs;

// The requests are asynchronous so that a call can stop waiting: a request
// that passes a bound, or a cancel, closes its handle, which is how WinHTTP
// ends an operation in progress (http_request.h). The calls still block
// their caller from start to end, one operation at a time.

namespace {

// Owns one WinHTTP session or connection handle. Declared session, then
// connection, so leaving a scope closes the connection first.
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
constexpr DWORD kCancelPollMs = 50;   // how soon a cancel ends the retry's pause
constexpr DWORD kRetryPauseMs = 250;  // before the one retry of a request whose connection broke
// Sends again of one call whose TLS handshake broke off. After a break the
// session's handshakes go one at a time, which a stack that breaks them at
// the same moment holds; one that still breaks them gets a few more
// chances, and a server that offers nothing the client speaks (only TLS 1.3
// to Wine's WinHTTP) costs each request a few handshakes, not a hang.
constexpr int kHandshakeRetries = 3;

}  // namespace

struct HttpSession {
  HINTERNET handle = nullptr;
  HandshakeTurns turns;  // of the requests of every thread that shares the session
};

namespace {

// The session and connection of one call, and the URL's path.
struct Connection {
  ScopedInternet session{nullptr};
  ScopedInternet connection{nullptr};
  DWORD request_flags = 0;
  HandshakeTurns* turns = nullptr;  // the kept session's, over TLS; none for a call of its own
  wchar_t path[kUrlPathChars] = {};
};

HINTERNET OpenSessionHandle() {
  return WinHttpOpen(kHttpUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                     WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
}

// Connects on the kept session when there is one, else on a session of its own.
bool OpenConnection(const std::wstring& url, HttpSession* kept, Connection* out) {
  wchar_t host[kHostNameChars] = {};
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = kHostNameChars;
  parts.lpszUrlPath = out->path;
  parts.dwUrlPathLength = kUrlPathChars;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return false;
  HINTERNET session = kept ? kept->handle : nullptr;
  if (!session) {
    out->session.handle = OpenSessionHandle();
    if (!out->session.handle) return false;
    session = out->session.handle;
  }
  out->connection.handle = WinHttpConnect(session, host, parts.nPort, 0);
  if (!out->connection.handle) return false;
  out->request_flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  if (kept && out->request_flags != 0) out->turns = &kept->turns;
  return true;
}

// Sends one GET on the connection (with an extra header line, or none) and
// waits for its response headers, all within the header deadline. The
// request stays open for its body.
bool SendGet(const WorkerContext& context, const Connection& connection,
             const std::wstring& extra_header, HttpRequest* request, DWORD* status) {
  if (!OpenHttpRequest(connection.connection.handle, connection.path, connection.request_flags, request) ||
      !SendAndAwaitHeaders(context, request, extra_header, GetTickCount64() + http_header_deadline_ms,
                           connection.turns))
    return false;
  DWORD status_size = sizeof *status;
  return WinHttpQueryHeaders(request->handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, status, &status_size,
                             WINHTTP_NO_HEADER_INDEX) != FALSE;
}

// How long a read of more than has arrived may take before the reads go
// back to taking only what has arrived; one that came within half of it
// lets the next ask for twice as much.
constexpr ULONGLONG kReadPaceMs = 100;
// The first read of more than has arrived, once that much has come at once.
constexpr DWORD kFirstReadBytes = 8192;

// The body, block by block until the server has no more. Each round takes
// what has arrived, and then, while the link keeps up, asks for more: some
// stacks complete such a read only once it is full, so its size follows the
// link's pace (it doubles after a read that came quickly and stops after one
// that did not), and it is asked for only once what had arrived was taken.
// No read crosses a multiple of kHttpReadBlockBytes of the body: a caller that
// gathers blocks of that size (the download writer) then holds a whole one
// after such a read, not half of one waiting for the next. When the server
// pauses, a read in flight keeps what it has until the pause ends.
// A body longer than limit fails before the block that would pass it is
// handed on; *received counts what was.
bool ReadBody(const WorkerContext& context, HttpRequest* request, uint64_t limit,
              const HttpBodyCallback& on_block, uint64_t* received) {
  DWORD pace = 0;  // what a read may ask for beyond what has arrived; 0: nothing
  ULONGLONG window_start = GetTickCount64();  // of the receive wait the body's pace is judged over
  uint64_t window_bytes = 0;
  const auto deliver = [&](DWORD got) {
    if (got > limit - *received) return false;
    *received += got;
    if (!on_block(RequestBuffer(*request), static_cast<uint32_t>(got))) return false;
    window_bytes += got;
    const ULONGLONG now = GetTickCount64();
    if (now - window_start < http_receive_wait_ms) return true;
    if (window_bytes < kHttpSlowestBytesPerWait) {
      request->ended_by = HttpBound::kTooSlow;
      return false;
    }
    window_start = now;
    window_bytes = 0;
    return true;
  };
  const auto to_boundary = [&] {
    return kHttpReadBlockBytes - static_cast<DWORD>(*received % kHttpReadBlockBytes);
  };
  for (;;) {
    if (context.cancel->load()) return false;
    DWORD available = 0;
    if (!AwaitDataAvailable(context, request, &available)) return false;
    if (available == 0) return true;
    const DWORD ask = available < to_boundary() ? available : to_boundary();
    DWORD got = 0;
    if (!ReadIntoBuffer(context, request, ask, false, &got)) return false;
    if (got == 0) return true;
    if (!deliver(got)) return false;
    // A full buffer's worth at once says the data comes faster than it is taken.
    if (pace == 0 && available >= kFirstReadBytes / 2) pace = kFirstReadBytes;
    if (pace == 0 || got < available) continue;  // something is still waiting to be taken
    const DWORD more = pace < to_boundary() ? pace : to_boundary();
    const ULONGLONG started = GetTickCount64();
    if (!ReadIntoBuffer(context, request, more, true, &got)) return false;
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
  HttpBound bound = HttpBound::kNone;  // the bound that ended a wait, when one did
  bool not_sent = false;  // the phase's deadline had passed before the request was made
};

// The request's own error, else the error of the call that just failed.
void NoteRequestFailure(const HttpRequest& request, DWORD status, HttpFailure* failure) {
  const DWORD last_error = GetLastError();
  failure->status = status;
  failure->bound = request.ended_by;
  RequestErrors(request, &failure->error, &failure->secure_flags);
  if (failure->error == 0 && status == 0 && failure->bound == HttpBound::kNone) failure->error = last_error;
}

// The certificate's faults among the flags of a secure failure: all but
// the one that says the channel itself failed.
DWORD CertificateFaults(DWORD secure_flags) {
  return secure_flags & ~static_cast<DWORD>(WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR);
}

// Errors that refuse the server's certificate itself. A secure failure
// (12175) is one only with the certificate's faults in its flags; a secure
// channel error (12157) is a handshake that broke off, whatever the
// certificate.
bool IsCertificateError(DWORD error, DWORD secure_flags) {
  switch (error) {
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return true;
    default:
      return CertificateFaults(secure_flags) != 0;
  }
}

// A TLS handshake that failed without a word against the certificate. Some
// WinHTTP implementations hand the security package's own internal error
// up as is instead of the channel error it stands for.
bool IsHandshakeError(DWORD error) {
  return error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR || error == ERROR_WINHTTP_SECURE_FAILURE ||
         error == static_cast<DWORD>(SEC_E_INTERNAL_ERROR);
}

// The certificate's faults in words, for the run log: "" when none is known.
std::string CertificateFaultNames(DWORD secure_flags) {
  static const struct {
    DWORD flag;
    const char* name;
  } kFaults[] = {
      {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, "issuer not trusted"},
      {WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, "made out to another name"},
      {WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, "expired or not yet valid"},
      {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, "invalid"},
      {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, "revoked"},
      {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, "revocation not checkable"},
      {WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE, "not for server authentication"},
  };
  std::string names;
  for (const auto& fault : kFaults) {
    if ((secure_flags & fault.flag) == 0) continue;
    names += names.empty() ? ": " : ", ";
    names += fault.name;
  }
  return names;
}

// One line per failed call: the URL and what went wrong, in words a support
// team can act on.
void LogHttpFailure(const WorkerContext& context, const std::wstring& url, const HttpFailure& failure,
                    const char* refusal) {
  if (failure.not_sent) {
    RunLog("http GET %s not sent: its phase's deadline had passed", LogText(url).c_str());
    return;
  }
  char cause[256];
  if (context.cancel->load()) {
    snprintf(cause, sizeof cause, "cancelled");
  } else if (failure.what) {
    snprintf(cause, sizeof cause, "%s (status %lu)", failure.what, failure.status);
  } else if (refusal) {
    snprintf(cause, sizeof cause, "%s (status %lu)", refusal, failure.status);
  } else if (failure.bound == HttpBound::kPhase) {
    snprintf(cause, sizeof cause, "its phase's deadline passed (status %lu)", failure.status);
  } else if (failure.bound == HttpBound::kHeaders) {
    snprintf(cause, sizeof cause, "response headers not complete within %g s", http_header_deadline_ms / 1000.0);
  } else if (failure.bound == HttpBound::kReceive) {
    snprintf(cause, sizeof cause, "nothing of the body came for %g s (status %lu)", http_receive_wait_ms / 1000.0,
             failure.status);
  } else if (failure.bound == HttpBound::kTooSlow) {
    snprintf(cause, sizeof cause, "less than %u bytes of the body came in %g s (status %lu)",
             kHttpSlowestBytesPerWait, http_receive_wait_ms / 1000.0, failure.status);
  } else if (failure.error == ERROR_WINHTTP_REDIRECT_FAILED) {
    snprintf(cause, sizeof cause, "redirect refused (WinHTTP error %lu)", failure.error);
  } else if (IsCertificateError(failure.error, failure.secure_flags)) {
    snprintf(cause, sizeof cause, "certificate refused (WinHTTP error %lu, flags 0x%lx%s)", failure.error,
             failure.secure_flags, CertificateFaultNames(failure.secure_flags).c_str());
  } else if (IsHandshakeError(failure.error) || failure.secure_flags != 0) {
    // Not a certificate refusal for all that is known: Wine's WinHTTP ends
    // a handshake with a certificate it does not trust so too, with no flags.
    snprintf(cause, sizeof cause, "TLS handshake failed (WinHTTP error %lu, flags 0x%lx)", failure.error,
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
// the certificate (a refused one comes with its reasons).
bool IsBrokenConnection(const HttpFailure& failure) {
  if (failure.status != 0 || IsCertificateError(failure.error, failure.secure_flags)) return false;
  return failure.error == ERROR_WINHTTP_CONNECTION_ERROR || IsHandshakeError(failure.error);
}

// A broken connection before the request went out over TLS: its handshake
// broke off (or the connection under it, which some stacks report alike).
bool IsBrokenHandshake(const Connection& connection, const HttpRequest& request, const HttpFailure& failure) {
  return connection.turns != nullptr && !request.sent && IsBrokenConnection(failure);
}

// What is left of a call's sends again over a kept session.
struct RetriesLeft {
  bool connection = true;              // one, for a connection that broke after its handshake
  int handshakes = kHandshakeRetries;  // for handshakes that broke off
};

// SendGet, noting why it failed. A call over a kept session sends a request
// whose connection broke before any answer came again, on another
// connection: such a session keeps several connections busy and hands them
// on, so one of them breaking is no verdict on the server, and nothing of
// that request reached the caller, so every byte is still checked as before.
// A broken handshake first slows the session's new handshakes down to one
// at a time (handshake_turns.h). A call of its own (retries null) sends nothing twice.
bool SendGetLogged(const WorkerContext& context, const Connection& connection, const std::wstring& url,
                   const std::wstring& extra_header, RetriesLeft* retries, HttpRequest* request, DWORD* status,
                   HttpFailure* failure) {
  for (;;) {
    // Past the deadline no request is made: its failure line would name a
    // request that never reached the server.
    if (context.deadline_ms != 0 && GetTickCount64() >= context.deadline_ms) {
      failure->not_sent = true;
      return false;
    }
    if (SendGet(context, connection, extra_header, request, status)) return true;
    NoteRequestFailure(*request, *status, failure);
    if (!retries || context.cancel->load() || !IsBrokenConnection(*failure)) return false;
    if (IsBrokenHandshake(connection, *request, *failure)) {
      if (retries->handshakes == 0) return false;
      --retries->handshakes;
      const int most = HandshakeBrokeOff(connection.turns);
      RunLog("http GET %s: TLS handshake failed (WinHTTP error %lu), sending again; new handshakes one at a "
             "time, later up to %d at once", LogText(url).c_str(), failure->error, most);
    } else {
      if (!retries->connection) return false;
      retries->connection = false;
      RunLog("http GET %s: connection broke before an answer (WinHTTP error %lu), asking once more",
             LogText(url).c_str(), failure->error);
      // Connections that break together (a link's hiccup, a server shedding
      // load) break again if asked at once; the pause is short and a cancel ends it.
      for (DWORD waited = 0; waited < kRetryPauseMs && !context.cancel->load(); waited += kCancelPollMs)
        Sleep(kCancelPollMs);
      if (context.cancel->load()) return false;
    }
    *failure = HttpFailure();
    *status = 0;
    request->Release();
  }
}

bool GetWhole(const WorkerContext& context, const Connection& connection, const std::wstring& url,
              RetriesLeft* retries, const HttpBodyCallback& on_block, HttpFailure* failure) {
  HttpRequest request;
  DWORD status = 0;
  if (!SendGetLogged(context, connection, url, std::wstring(), retries, &request, &status, failure))
    return false;
  if (status != 200) {
    NoteRequestFailure(request, status, failure);
    return false;
  }
  uint64_t received = 0;
  if (ReadBody(context, &request, UINT64_MAX, on_block, &received)) return true;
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
bool GetPieces(HttpSession* kept, const WorkerContext& context, const std::wstring& url, uint64_t size,
               uint64_t piece_bytes, const BodyRange& wanted, const std::wstring& if_range, bool* whole,
               std::wstring* validator, const HttpBodyCallback& on_block, HttpFailure* failure) {
  Connection connection;
  if (!OpenConnection(url, kept, &connection)) {
    failure->error = GetLastError();
    return false;
  }
  RetriesLeft kept_retries;
  RetriesLeft* const retries = kept ? &kept_retries : nullptr;
  const bool plain = wanted.from == 0 && wanted.end == size && (piece_bytes == 0 || size <= piece_bytes);
  if (plain && !validator) return GetWhole(context, connection, url, retries, on_block, failure);
  if (piece_bytes == 0) piece_bytes = size;
  for (uint64_t first = wanted.from; plain || first < wanted.end;) {
    const uint64_t length = wanted.end - first < piece_bytes ? wanted.end - first : piece_bytes;
    const std::wstring range = std::to_wstring(first) + L"-" + std::to_wstring(first + length - 1);
    std::wstring header;
    if (!plain) header = L"Range: bytes=" + range;
    if (!plain && wanted.from != 0 && !if_range.empty()) header += L"\r\nIf-Range: " + if_range;
    HttpRequest request;
    DWORD status = 0;
    if (!SendGetLogged(context, connection, url, header, retries, &request, &status, failure)) return false;
    const bool first_answer = first == wanted.from;
    if (first_answer && validator) *validator = Validator(request.handle);
    uint64_t received = 0;
    // Only the first answer may be the whole file; later ones must be pieces.
    if (status == 200 && first_answer && (plain || wanted.whole_allowed)) {
      if (whole) *whole = true;
      if (ReadBody(context, &request, UINT64_MAX, on_block, &received)) return true;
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
    if (ContentRange(request.handle) != L"bytes " + range + L"/" + std::to_wstring(size)) {
      failure->status = status;
      failure->what = "Content-Range not the piece asked for";
      return false;
    }
    if (!ReadBody(context, &request, length, on_block, &received) || received != length) {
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
bool GetAndLog(HttpSession* kept, const WorkerContext& context, const std::wstring& url, uint64_t size,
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
  const bool ok = GetPieces(kept, context, url, size, piece_bytes, wanted, if_range, whole, validator,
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

HttpSession* OpenHttpSession() {
  const HINTERNET handle = OpenSessionHandle();
  if (!handle) return nullptr;
  HttpSession* session = new HttpSession;
  session->handle = handle;
  return session;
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
  return GetAndLog(session, context, url, size, piece_bytes, WholeBody(size),
                   std::wstring(), nullptr, nullptr, on_block, nullptr);
}

bool HttpGetRestOn(HttpSession* session, const WorkerContext& context, const std::wstring& url, uint64_t size,
                   uint64_t piece_bytes, const HttpResume& resume, bool* whole, std::wstring* validator,
                   const HttpBodyCallback& on_block) {
  return GetAndLog(session, context, url, size, piece_bytes,
                   BodyRange{resume.from, size, true}, resume.validator, whole, validator, on_block, nullptr);
}

bool HttpGetRangeOn(HttpSession* session, const WorkerContext& context, const std::wstring& url, uint64_t size,
                    uint64_t first, uint64_t length, bool* ignored, const HttpBodyCallback& on_block) {
  if (ignored) *ignored = false;
  return GetAndLog(session, context, url, size, kHttpPieceBytes,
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
