// The platform's own limit for one download, as a yardstick for the worker:
// a bare asynchronous WinHTTP GET that asks for whole 256 KiB blocks and, by
// default, writes each to a file, hashes it with libsodium and flushes the
// file at the end, as the worker must. tests/bench/transfer_bench.py runs it
// next to the worker over the same file.
//
//   bare_download_bench URL OUT_PATH     write, hash and flush
//   bare_download_bench URL -            transfer only
// Prints "bare ms=N bytes=N sha256=HEX".
#include <windows.h>
#include <sodium.h>
#include <winhttp.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

namespace {

constexpr DWORD kBlockBytes = 262144;

struct Waiter {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  DWORD status = 0;
  DWORD count = 0;
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
  Waiter* waiter = reinterpret_cast<Waiter*>(context);
  if (!waiter) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      waiter->count = 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      waiter->count = length;
      break;
    default:
      (void)info;
      return;
  }
  waiter->status = status;
  SetEvent(waiter->event);
}

bool Await(Waiter* waiter, DWORD expected) {
  WaitForSingleObject(waiter->event, INFINITE);
  return waiter->status == expected;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || sodium_init() < 0) {
    std::fprintf(stderr, "usage: bare_download_bench URL OUT_PATH|-\n");
    return 2;
  }
  const bool write = std::wcscmp(argv[2], L"-") != 0;
  wchar_t host[256] = {};
  wchar_t path[2048] = {};
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  if (!WinHttpCrackUrl(argv[1], 0, 0, &parts)) return 3;

  const ULONGLONG started = GetTickCount64();
  HINTERNET session = WinHttpOpen(L"bare", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  HINTERNET connection = session ? WinHttpConnect(session, host, parts.nPort, 0) : nullptr;
  HINTERNET request = connection ? WinHttpOpenRequest(connection, L"GET", path, nullptr, WINHTTP_NO_REFERER,
                                                      WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                      parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)
                                 : nullptr;
  if (!request) return 4;
  Waiter waiter;
  WinHttpSetStatusCallback(request, OnStatus, WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS, 0);
  if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                          reinterpret_cast<DWORD_PTR>(&waiter)) ||
      !Await(&waiter, WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE) || !WinHttpReceiveResponse(request, nullptr) ||
      !Await(&waiter, WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE))
    return 5;

  HANDLE out = INVALID_HANDLE_VALUE;
  if (write) {
    out = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 6;
  }
  crypto_hash_sha256_state digest;
  crypto_hash_sha256_init(&digest);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlockBytes]);
  unsigned long long total = 0;
  int code = 0;
  for (;;) {
    if (!WinHttpReadData(request, buffer.get(), kBlockBytes, nullptr) ||
        !Await(&waiter, WINHTTP_CALLBACK_STATUS_READ_COMPLETE)) {
      code = 7;
      break;
    }
    if (waiter.count == 0) break;
    total += waiter.count;
    if (write) {
      DWORD written = 0;
      if (!WriteFile(out, buffer.get(), waiter.count, &written, nullptr) || written != waiter.count) {
        code = 8;
        break;
      }
      crypto_hash_sha256_update(&digest, buffer.get(), waiter.count);
    }
  }
  if (write) {
    if (!FlushFileBuffers(out)) code = code ? code : 9;
    CloseHandle(out);
  }
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&digest, hash);
  const ULONGLONG took = GetTickCount64() - started;
  WinHttpSetStatusCallback(request, nullptr, 0, 0);
  WinHttpCloseHandle(request);
  WinHttpCloseHandle(connection);
  WinHttpCloseHandle(session);
  CloseHandle(waiter.event);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  std::printf("bare ms=%llu bytes=%llu sha256=%s\n", took, total, hex);
  return code;
}
