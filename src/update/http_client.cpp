#include "update/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <vector>

#include "update/worker_status.h"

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

// The body after a 200: block by block until the server has no more.
bool ReadBody(HINTERNET request, const HttpBodyCallback& on_block) {
  std::vector<unsigned char> buffer(kHttpReadBlockBytes);
  for (;;) {
    if (worker_status.cancel_requested.load()) return false;
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) return false;
    if (available == 0) return true;
    const DWORD wanted = available < kHttpReadBlockBytes ? available : kHttpReadBlockBytes;
    DWORD got = 0;
    if (!WinHttpReadData(request, buffer.data(), wanted, &got)) return false;
    if (got == 0) return true;
    if (!on_block(buffer.data(), static_cast<uint32_t>(got))) return false;
  }
}

}  // namespace

bool HttpGet(const std::wstring& url, const HttpBodyCallback& on_block) {
  wchar_t host[kHostNameChars] = {};
  wchar_t path[kUrlPathChars] = {};
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = kHostNameChars;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = kUrlPathChars;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return false;

  ScopedInternet session(WinHttpOpen(kHttpUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.handle) return false;
  ScopedInternet connection(WinHttpConnect(session.handle, host, parts.nPort, 0));
  if (!connection.handle) return false;
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  ScopedInternet request(WinHttpOpenRequest(connection.handle, L"GET", path, nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            secure));
  if (!request.handle) return false;
  if (!WinHttpSetTimeouts(request.handle, kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs,
                          kReceiveTimeoutMs))
    return false;
  if (!WinHttpSendRequest(request.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0))
    return false;
  if (!WinHttpReceiveResponse(request.handle, nullptr)) return false;

  DWORD status = 0;
  DWORD status_size = sizeof status;
  if (!WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size,
                           WINHTTP_NO_HEADER_INDEX))
    return false;
  if (status != 200) return false;
  return ReadBody(request.handle, on_block);
}

bool HttpGetString(const std::wstring& url, std::string* body, size_t max_bytes) {
  body->clear();
  return HttpGet(url, [body, max_bytes](const unsigned char* data, uint32_t count) {
    if (count > max_bytes || body->size() > max_bytes - count) return false;
    body->append(reinterpret_cast<const char*>(data), count);
    return true;
  });
}
