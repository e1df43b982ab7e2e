#pragma once
// The launcher's only network code: one blocking HTTP or HTTPS GET per call,
// each with its own WinHTTP session, handing the body to a callback block by
// block. No retries here or above; the caller decides what a false means.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr uint32_t kHttpReadBlockBytes = 262144;  // at most this much per callback
inline constexpr wchar_t kHttpUserAgent[] = L"KorvanLauncher/2.0";

// Gets one block of the body; returns false to abort the transfer.
using HttpBodyCallback = std::function<bool(const unsigned char* data, uint32_t count)>;

// Fetches the URL exactly as given. True only when the status was exactly 200,
// the whole body was read and every callback returned true. Stops (false)
// before passing on the next block once worker_status.cancel_requested is set.
// The Content-Length is not consulted: callers check lengths where it matters.
bool HttpGet(const std::wstring& url, const HttpBodyCallback& on_block);

// HttpGet into memory with a cap: a body of exactly max_bytes is accepted, one
// byte more fails. On failure *body may hold a partial body; ignore it.
bool HttpGetString(const std::wstring& url, std::string* body, size_t max_bytes);
