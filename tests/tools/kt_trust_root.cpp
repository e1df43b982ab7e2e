// Adds a test certificate authority to the current user's root store of the
// Wine prefix the tests run in, or takes it out again, so HTTPS can be tested
// against a local server without touching any machine-wide trust.
// Usage: kt_trust_root add|remove CERT.der
// Exit codes: 0 done, 2 bad arguments, 3 the file cannot be read, 4 the store
// refused (for remove: the certificate was not there).
#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <cwchar>
#include <vector>

namespace {

bool ReadWholeFile(const wchar_t* path, std::vector<BYTE>* bytes) {
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 20);
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) &&
         got == bytes->size();
  }
  CloseHandle(file);
  return ok;
}

bool RemoveFromRoot(const std::vector<BYTE>& der) {
  PCCERT_CONTEXT wanted =
      CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
  if (wanted == nullptr) return false;
  bool removed = false;
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0,
                                   CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
  if (store != nullptr) {
    // CertDeleteCertificateFromStore frees the context it is given.
    PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                      CERT_FIND_EXISTING, wanted, nullptr);
    if (found != nullptr) removed = CertDeleteCertificateFromStore(found) != FALSE;
    CertCloseStore(store, 0);
  }
  CertFreeCertificateContext(wanted);
  return removed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const bool add = wcscmp(argv[1], L"add") == 0;
  if (!add && wcscmp(argv[1], L"remove") != 0) return 2;
  std::vector<BYTE> der;
  if (!ReadWholeFile(argv[2], &der)) return 3;
  if (add) {
    return CertAddEncodedCertificateToSystemStoreW(L"ROOT", der.data(),
                                                   static_cast<DWORD>(der.size()))
               ? 0
               : 4;
  }
  return RemoveFromRoot(der) ? 0 : 4;
}
