# The constants a launcher build is bound to. They are cache variables so an
# operator's release build sets them on the command line; the defaults are the
# development values.
set(KORVAN_DEV_PUBLIC_KEY "46380eeaf67b73d0a8d46ceb1319214543aec9b5590412e9b924834970da0190")

set(KORVAN_PATCH_BASE_URL "http://127.0.0.1:8477/patch/" CACHE STRING
    "Base URL of the patch server (http:// or https://, ending in /patch/)")
set(KORVAN_PATCH_PUBLIC_KEY "${KORVAN_DEV_PUBLIC_KEY}" CACHE STRING
    "Ed25519 public key that signs manifest.txt, 64 lowercase hex digits")
set(KORVAN_SUPPORT_URL "https://discord.gg/korvan" CACHE STRING
    "Built-in support invitation link (https://)")
set(KORVAN_DIRECTX_URL "https://www.microsoft.com/en-us/download/details.aspx?id=35" CACHE STRING
    "Download page of the DirectX 9 end-user runtime")
set(KORVAN_LAUNCHER_VERSION "2.0.0.0" CACHE STRING
    "Version in the launcher's version resource: one to four numbers 0-65535, dot-separated")
set(KORVAN_PUBLISHER "Korvan" CACHE STRING
    "Publisher (company name) in the launcher's version resource")
set(KORVAN_TRANSFERS "12" CACHE STRING
    "Files the worker fetches at once (1 to 16); 1 is one file at a time with a session per request")

function(korvan_require_match name value regex what)
  if(NOT value MATCHES "${regex}")
    message(FATAL_ERROR "${name} is malformed: '${value}'. It must be ${what}.")
  endif()
endfunction()

korvan_require_match(KORVAN_PATCH_BASE_URL "${KORVAN_PATCH_BASE_URL}"
    "^https?://[^/ \"?#\\]+(/[^ \"?#\\]*)?/patch/$"
    "an http:// or https:// URL without spaces, query or fragment, ending in /patch/")
korvan_require_match(KORVAN_PATCH_PUBLIC_KEY "${KORVAN_PATCH_PUBLIC_KEY}"
    "^[0-9a-f]+$" "64 lowercase hexadecimal digits")
string(LENGTH "${KORVAN_PATCH_PUBLIC_KEY}" _korvan_key_len)
if(NOT _korvan_key_len EQUAL 64)
  message(FATAL_ERROR "KORVAN_PATCH_PUBLIC_KEY is malformed: it has ${_korvan_key_len} digits, it must have 64 lowercase hexadecimal digits.")
endif()
korvan_require_match(KORVAN_SUPPORT_URL "${KORVAN_SUPPORT_URL}"
    "^https://[^ \"\\\\]+$" "an https:// URL without spaces, quotes or backslashes")
korvan_require_match(KORVAN_DIRECTX_URL "${KORVAN_DIRECTX_URL}"
    "^https?://[^ \"\\\\]+$" "an http:// or https:// URL without spaces, quotes or backslashes")

korvan_require_match(KORVAN_TRANSFERS "${KORVAN_TRANSFERS}" "^([1-9]|1[0-6])$" "a whole number from 1 to 16")

korvan_require_match(KORVAN_LAUNCHER_VERSION "${KORVAN_LAUNCHER_VERSION}"
    "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$" "one to four dot-separated numbers, such as 2.1.0.0")
string(REPLACE "." ";" _korvan_version_numbers "${KORVAN_LAUNCHER_VERSION}")
foreach(_korvan_number IN LISTS _korvan_version_numbers)
  string(LENGTH "${_korvan_number}" _korvan_digits)
  if(_korvan_digits GREATER 5 OR _korvan_number GREATER 65535)
    message(FATAL_ERROR "KORVAN_LAUNCHER_VERSION is malformed: '${KORVAN_LAUNCHER_VERSION}'. Each number must be 0 to 65535.")
  endif()
endforeach()
# The resource compiler reads the name as UTF-8; quotes, backslashes and line
# breaks would end or escape its string.
korvan_require_match(KORVAN_PUBLISHER "${KORVAN_PUBLISHER}"
    "^[^\"\\\n\r\t]+$" "a name without quotes, backslashes, tabs or line breaks")

# Only the tree that builds the launcher embeds the key; the native tree would
# repeat the warning for a Windows build that may well carry another key.
if(WIN32 AND KORVAN_PATCH_PUBLIC_KEY STREQUAL KORVAN_DEV_PUBLIC_KEY)
  message(WARNING
    "\n*** THIS LAUNCHER TRUSTS THE DEVELOPMENT TEST KEY ***\n"
    "Its secret half is committed under tests/keys/, so anyone can sign a manifest\n"
    "this build accepts. Never ship it: build releases with scripts/build_release.sh.\n")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/core/build_config.h @ONLY)
