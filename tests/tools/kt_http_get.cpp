// Runs the launcher's HTTP transfer once and prints what the callback saw, so
// tests can check it against the fault-injecting patch server.
// Usage: kt_http_get URL [--cap BYTES] [--cancel-after BLOCKS] [--refuse-after BLOCKS] [--no-hash
// 1]
//                        [--size BYTES --piece BYTES] [--header-deadline MS] [--kept-session 1]
//                        [--phase-deadline MS] [--receive-wait MS] [--refuse-beyond BYTES]
// Prints: ok=0|1 bytes=N blocks=N max_block=N sha256=HEX peak_working_set=BYTES
//   --cap           use HttpGetString with this cap instead of HttpGet
//   --cancel-after  set the cancel flag inside the callback of block N (the
//                   callback still accepts it); the call must pass on no more
//   --refuse-after  the callback refuses block N+1
//   --no-hash       skip the digest (the benchmark's transfer-only figure)
//   --size/--piece  use HttpGetPieces for a body of that size in pieces of that size
//   --header-deadline  lower the deadline for the response headers
//   --kept-session  with --size: HttpGetPiecesOn over a session kept for the
//                   call, as a run with several transfers at once has
//   --phase-deadline  give the call a phase's deadline this far ahead, as the
//                   connect phase does
//   --receive-wait  lower the bound on each wait for body data
//   --refuse-beyond the callback refuses a block that would take the body
//                   past BYTES, as the worker's does past a file's size
#include <sodium.h>
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "support/standalone_context.h"
#include "update/content_hash.h"
#include "update/http_client.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || sodium_init() < 0) return 2;
  const std::wstring url = argv[1];
  long long cap = -1, cancel_after = -1, refuse_after = -1, no_hash = 0, size = -1, piece = 0, kept = 0,
            phase_deadline = 0, refuse_beyond = -1;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::wstring flag = argv[i];
    const long long value = _wtoi64(argv[i + 1]);
    if (flag == L"--cap") cap = value;
    else if (flag == L"--cancel-after") cancel_after = value;
    else if (flag == L"--refuse-after") refuse_after = value;
    else if (flag == L"--no-hash") no_hash = value;
    else if (flag == L"--size") size = value;
    else if (flag == L"--piece") piece = value;
    else if (flag == L"--kept-session") kept = value;
    else if (flag == L"--header-deadline") http_header_deadline_ms = static_cast<uint32_t>(value);
    else if (flag == L"--receive-wait") http_receive_wait_ms = static_cast<uint32_t>(value);
    else if (flag == L"--phase-deadline") phase_deadline = value;
    else if (flag == L"--refuse-beyond") refuse_beyond = value;
    else return 2;
  }

  StandaloneContext run;
  if (phase_deadline > 0) run.context.deadline_ms = GetTickCount64() + static_cast<uint64_t>(phase_deadline);
  Sha256Stream digest;
  Sha256Begin(&digest);
  unsigned long long bytes = 0, blocks = 0, max_block = 0;
  bool ok;
  if (cap >= 0) {
    std::string body;
    ok = HttpGetString(run.context, url, &body, static_cast<size_t>(cap));
    bytes = body.size();
    Sha256Add(&digest, body.data(), body.size());
  } else {
    const HttpBodyCallback on_block = [&](const unsigned char* data, uint32_t count) {
      if (refuse_after >= 0 && static_cast<long long>(blocks) >= refuse_after) return false;
      if (refuse_beyond >= 0 && count > static_cast<unsigned long long>(refuse_beyond) - bytes) return false;
      ++blocks;
      bytes += count;
      if (count > max_block) max_block = count;
      if (!no_hash) Sha256Add(&digest, data, count);
      if (cancel_after >= 0 && static_cast<long long>(blocks) >= cancel_after)
        run.cancel.store(true);
      return true;
    };
    if (size >= 0 && kept) {
      HttpSession* session = OpenHttpSession();
      if (!session) return 2;
      ok = HttpGetPiecesOn(session, run.context, url, static_cast<uint64_t>(size), static_cast<uint64_t>(piece),
                           on_block);
      CloseHttpSession(session);
    } else {
      ok = size >= 0 ? HttpGetPieces(run.context, url, static_cast<uint64_t>(size),
                                     static_cast<uint64_t>(piece), on_block)
                     : HttpGet(run.context, url, on_block);
    }
  }
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("ok=%d bytes=%llu blocks=%llu max_block=%llu sha256=%s peak_working_set=%llu\n", ok ? 1 : 0, bytes,
              blocks, max_block, Sha256FinishHex(&digest).c_str(),
              static_cast<unsigned long long>(memory.PeakWorkingSetSize));
  std::fflush(stdout);
  // A request given up on may still hold a pool thread inside WinHTTP (a
  // server that never stops sending); the process does not wait for it.
  ExitProcess(0);
}
