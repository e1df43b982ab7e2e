#pragma once
// The launcher's only network code: blocking HTTP or HTTPS GETs, each call
// with its own WinHTTP session, handing the body to a callback block by
// block. No retries here or above, but for these: a call over a kept
// session (below) sends again a request whose connection broke before any
// answer came, once, or whose TLS handshake broke off, up to three times.
// The caller decides what a false means.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "update/worker_context.h"

inline constexpr uint32_t kHttpReadBlockBytes = 262144;  // at most this much per callback
inline constexpr wchar_t kHttpUserAgent[] = L"KorvanLauncher/2.0";
// A file larger than this is fetched as Range pieces of this size: no single
// response body then reaches 2^31 bytes, which some HTTP stacks cannot count
// past, and any static host serves byte ranges.
inline constexpr uint64_t kHttpPieceBytes = uint64_t{1} << 30;
// From sending a request to having all of its response headers. Each wait
// for data has its own, shorter bound; this one stops a server that keeps
// sending header lines for ever.
inline constexpr uint32_t kHttpHeaderDeadlineMs = 60000;

// The header deadline in force: kHttpHeaderDeadlineMs, lowered only by tests.
extern uint32_t http_header_deadline_ms;
// How long a body may give the launcher nothing: WinHTTP's own receive
// time-out, and a bound the launcher keeps itself on each wait for data, so
// it holds whatever a server sends that WinHTTP reads without handing over
// (chunk sizes or chunk lines that never end). A read of more than had
// arrived gets the time those bytes take at 1 KiB/s on top.
inline constexpr uint32_t kHttpReceiveWaitMs = 60000;
// The receive wait the launcher keeps itself: kHttpReceiveWaitMs, lowered only by tests.
extern uint32_t http_receive_wait_ms;
// A body that brings less than this in a whole receive wait fails too: a
// server that trickles a byte now and then would otherwise hold a download
// for days, since every wait ends well within its bound.
inline constexpr uint32_t kHttpSlowestBytesPerWait = 1024;

// Gets one block of the body; returns false to abort the transfer.
using HttpBodyCallback = std::function<bool(const unsigned char* data, uint32_t count)>;

// Fetches the URL exactly as given. True only when the status was exactly 200,
// the whole body was read and every callback returned true. Stops (false)
// once the context's cancel flag is set, whether between blocks or while
// waiting for the network; the progress and counters are not touched. The
// Content-Length is not consulted: callers check lengths where it matters.
bool HttpGet(const WorkerContext& context, const std::wstring& url,
             const HttpBodyCallback& on_block);

// Fetches a body the caller knows to be `size` bytes: with one plain GET when
// it is at most piece_bytes, otherwise with consecutive Range requests of
// piece_bytes over the one session. Each piece must come back as 206 with a
// Content-Range naming exactly the range asked for and `size`, and with
// exactly that many bytes. A host that ignores Range and answers the first
// request with 200 hands over the whole body instead, which is taken as it
// comes (the caller checks its length). The callback sees the body in order.
// A body the callback refuses leaves no run-log line: the receiver knows
// why it stopped (and whether that was this file's fault), and says so.
bool HttpGetPieces(const WorkerContext& context, const std::wstring& url, uint64_t size,
                   uint64_t piece_bytes, const HttpBodyCallback& on_block);

// A WinHTTP session kept for a whole run, so that its requests reuse the
// connections it already has; shared by threads that transfer at once.
// Every call without one opens and closes a session of its own.
struct HttpSession;
HttpSession* OpenHttpSession();        // null when none could be opened
void CloseHttpSession(HttpSession* session);

// HttpGetPieces over a kept session. A request whose connection was reset
// before any answer came is sent once more in the call, over another
// connection; one whose TLS handshake broke off up to three times more, and
// the session's new handshakes then go one at a time, later a few at once
// (handshake_turns.h). The run log has a line for each.
bool HttpGetPiecesOn(HttpSession* session, const WorkerContext& context, const std::wstring& url,
                     uint64_t size, uint64_t piece_bytes, const HttpBodyCallback& on_block);

// Where a body of known size continues: the bytes already held, and the
// validator of the response they came from (a strong ETag, else the
// Last-Modified date; empty when the server gave neither).
struct HttpResume {
  uint64_t from = 0;
  std::wstring validator;
};

// HttpGetPiecesOn for the bytes from resume.from on, asked for with Range
// and If-Range on resume.validator. A server whose file has changed answers
// with the whole body instead (status 200): *whole is then set before the
// first block arrives, and the callback sees the body from its first byte.
// *validator gets the validator of the first response (empty when none).
bool HttpGetRestOn(HttpSession* session, const WorkerContext& context, const std::wstring& url, uint64_t size,
                   uint64_t piece_bytes, const HttpResume& resume, bool* whole, std::wstring* validator,
                   const HttpBodyCallback& on_block);

// Bytes first to first + length - 1 of a body of `size` bytes, with Range
// requests of at most kHttpPieceBytes over the kept session (null: a session
// of its own), each answered by exactly that range (206, Content-Range naming
// it and `size`). A server that answers with the whole body (200) is refused
// with *ignored set (when given): it does not serve byte ranges.
bool HttpGetRangeOn(HttpSession* session, const WorkerContext& context, const std::wstring& url, uint64_t size,
                    uint64_t first, uint64_t length, bool* ignored, const HttpBodyCallback& on_block);

// HttpGet into memory with a cap: a body of exactly max_bytes is accepted, one
// byte more fails. On failure *body may hold a partial body; ignore it.
// *status, when given, gets the response's status code, or 0 when no response
// came (no connection, a time-out, a cancel): it tells a server that answered
// "not here" (404) from one that could not be asked. Such a 404 is left to the
// caller to log; every other failure leaves its line in the run log.
bool HttpGetString(const WorkerContext& context, const std::wstring& url, std::string* body,
                   size_t max_bytes, uint32_t* status = nullptr);
