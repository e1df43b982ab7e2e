/*
 * Runs batches of S3 requests through one libcurl multi handle, and turns addresses, environment
 * variables and XML answers into the types those requests need. A caller parses an address, opens
 * a connection from it and passes that to S3Perform, either directly or through S3Call and
 * S3ListKeys. S3Perform wraps each request in a Transfer: StartTransfer hands it to libcurl, the
 * callbacks move its body and headers, and EndTransfer turns the outcome into an S3Response.
 * Transient failures return to the waiting queue with a delay. Transfers point into the caller's
 * request vector, which has to stay unchanged until S3Perform returns.
 */
#include "s3_client.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

#include "tool_output.h"
#include "update/content_hash.h"

namespace {

constexpr int kAttempts = 4;         // one request, and three more after a transient failure
constexpr long kConnectSeconds = 30;
constexpr long kStallSeconds = 60;   // no byte either way for this long ends a transfer

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

// The bytes are taken as unsigned so that values from 0x80 up index the hex table correctly: 0xC3
// becomes "%C3". With keep_slash a "/" stays a separator, as a URL path needs; without it "win/a"
// becomes "win%2Fa", as a query value needs.
std::string PercentEncode(const std::string& text, bool keep_slash) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (IsUnreserved(c) || (keep_slash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Bucket names as S3 allows them: 3 to 63 lower-case letters, digits, dots
// and hyphens, starting and ending with a letter or digit.
bool IsBucketName(const std::string& name) {
  if (name.size() < 3 || name.size() > 63) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  }
  auto end_ok = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  return end_ok(name.front()) && end_ok(name.back()) && name.find("..") == std::string::npos;
}

// An unset variable and an empty one both give an empty string, so callers need only test empty().
// Building a string straight from getenv's null would be undefined behaviour.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

void InitCurlOnce() {
  // The initialiser of a function-local static runs on the first call only, and C++ makes
  // concurrent first calls wait for it, so opening several connections initialises libcurl once.
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

// Status 0 is what EndTransfer sets when libcurl reports a failure, so broken connections are
// tried again along with the listed statuses. Answers such as 403, 404 and 412 are final, because
// callers act on them.
bool Retryable(const S3Response& response) {
  return response.status == 0 || response.status == 429 || response.status == 500 ||
         response.status == 502 || response.status == 503 || response.status == 504;
}

// libcurl's header lines are not null-terminated, so the size check has to come first: it keeps
// both the comparison and the look at the colon inside the line. The name matches in any case and
// the value keeps its quotes: "etag: "abc"" followed by CR LF gives "abc" with its quotes. Another
// header and an empty value both give an empty string.
std::string HeaderValue(const char* line, size_t size, const char* name) {
  const size_t name_size = std::strlen(name);
  if (size <= name_size + 1 || strncasecmp(line, name, name_size) != 0 || line[name_size] != ':')
    return std::string();
  std::string value(line + name_size + 1, size - name_size - 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.pop_back();
  return value;
}

// One request in flight: its easy handle, its headers and where its body is.
struct Transfer {
  size_t index = 0;
  int attempt = 0;
  const S3Request* request = nullptr;
  // Not null only while an attempt is under way; each attempt gets a new handle.
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  uint64_t offset = 0;  // of the body sent so far
  S3Response response;
  // libcurl keeps a pointer to this buffer, and to the Transfer itself for its callbacks, so a
  // started Transfer must not move in memory. That is why the queues hold unique_ptrs and not the
  // objects.
  char error[CURL_ERROR_SIZE] = {};
  // Starts at the clock's epoch, so a first attempt is due at once.
  std::chrono::steady_clock::time_point not_before;
};

// Gives libcurl the next piece of the body and moves offset past it. A 100-byte body read into
// 64-byte buffers gives 64, then 36, then 0, which tells libcurl that the body is complete.
size_t ReadBody(char* buffer, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const S3Request& r = *t->request;
  const uint64_t total = r.body_fd >= 0 ? r.body_size : r.body.size();
  const size_t room = size * count;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(room, total - t->offset));
  if (want == 0) return 0;
  if (r.body_fd < 0) {
    std::memcpy(buffer, r.body.data() + t->offset, want);
    t->offset += want;
    return want;
  }
  for (;;) {
    // pread takes its position from offset and leaves the descriptor's own position alone, so
    // sending the body again needs only a smaller offset.
    const ssize_t got = pread(r.body_fd, buffer, want, static_cast<off_t>(t->offset));
    if (got < 0 && errno == EINTR) continue;
    // A file that shrank or cannot be read: the transfer fails, and the
    // store keeps nothing of it.
    if (got <= 0) return CURL_READFUNC_ABORT;
    t->offset += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
  }
}

// libcurl calls this when it has to send a body again, for instance after a reused connection
// turned out to be closed. ReadBody takes its position from offset for both kinds of body, so
// setting it is the whole rewind.
int SeekBody(void* user, curl_off_t offset, int origin) {
  Transfer* t = static_cast<Transfer*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  t->offset = static_cast<uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Returning less than was offered makes libcurl stop with CURLE_WRITE_ERROR, which EndTransfer
  // words as a size limit. With a cap of 4096 and 4000 bytes held, 96 more are accepted and 97 are
  // not.
  if (t->response.body.size() + n > t->request->body_cap) return 0;  // ends the transfer
  t->response.body.append(data, n);
  return n;
}

size_t ReadHeader(char* line, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (n >= 5 && std::strncmp(line, "HTTP/", 5) == 0) {
    // A new status line (after "100 Continue", say): forget the earlier headers.
    t->response.etag.clear();
    t->response.cache_control.clear();
    t->response.meta_sha256.clear();
    t->response.has_content_length = false;
    return n;
  }
  std::string value = HeaderValue(line, n, "ETag");
  if (!value.empty()) t->response.etag = value;
  value = HeaderValue(line, n, "Cache-Control");
  if (!value.empty()) t->response.cache_control = value;
  value = HeaderValue(line, n, "x-amz-meta-sha256");
  if (!value.empty()) t->response.meta_sha256 = value;
  value = HeaderValue(line, n, "Content-Length");
  if (!value.empty()) {
    t->response.content_length = std::strtoull(value.c_str(), nullptr, 10);
    t->response.has_content_length = true;
  }
  return n;
}

// Without path style the endpoint's host name already holds the bucket, so adding it here would
// name it twice.
std::string BaseUrl(const S3Connection& c) {
  return c.path_style ? c.endpoint + "/" + c.address.bucket : c.endpoint;
}

// Prepares one attempt from nothing: the response, offset and error text are reset so that a retry
// sends from byte 0 and shows nothing of the attempt before. On false the handle and the header
// list may already exist, and freeing them is left to S3Perform.
bool StartTransfer(const S3Connection& c, CURLM* multi, Transfer* t) {
  const S3Request& r = *t->request;
  t->response = S3Response();
  t->offset = 0;
  t->error[0] = '\0';
  t->easy = curl_easy_init();
  if (t->easy == nullptr) return false;
  CURL* e = t->easy;
  std::string url = BaseUrl(c);
  // A listing has no key. In path style its URL then ends in the bucket name, directly before the
  // "?"; with the bucket in the host name the path must still be at least "/".
  if (!r.key.empty() || !c.path_style) url += "/" + S3EncodeKey(r.key);
  if (!r.query.empty()) url += "?" + r.query;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // Together with the next option this ends a transfer that stays below 1 byte a second for
  // kStallSeconds. No limit is set on the total time, so a large upload may take as long as it
  // keeps moving.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  const std::string sigv4 = "aws:amz:" + c.region + ":s3";
  curl_easy_setopt(e, CURLOPT_AWS_SIGV4, sigv4.c_str());
  curl_easy_setopt(e, CURLOPT_USERNAME, c.access_key.c_str());
  curl_easy_setopt(e, CURLOPT_PASSWORD, c.secret_key.c_str());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
  curl_easy_setopt(e, CURLOPT_PRIVATE, t);

  // The payload's digest is part of what is signed, and S3 checks the body
  // against it: an object is stored only with exactly the bytes named.
  std::string payload = r.body_sha256;
  // Only a body in memory is hashed here, and a request without a body gets the digest of empty
  // input. A request with body_fd must bring body_sha256 itself, since the file is not read for
  // hashing.
  if (payload.empty()) payload = Sha256Hex(r.body_fd >= 0 ? std::string_view() : r.body);
  std::vector<std::string> lines = {"x-amz-content-sha256: " + payload};
  if (!c.session_token.empty()) lines.push_back("x-amz-security-token: " + c.session_token);
  switch (r.method) {
    case S3Request::Method::kHead:
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
      break;
    case S3Request::Method::kGet:
      break;
    case S3Request::Method::kDelete:
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    case S3Request::Method::kPut:
      curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(e, CURLOPT_READFUNCTION, ReadBody);
      curl_easy_setopt(e, CURLOPT_READDATA, t);
      curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, SeekBody);
      curl_easy_setopt(e, CURLOPT_SEEKDATA, t);
      curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE,
                       static_cast<curl_off_t>(r.body_fd >= 0 ? r.body_size : r.body.size()));
      lines.push_back("Content-Type: application/octet-stream");
      if (!r.cache_control.empty()) lines.push_back("Cache-Control: " + r.cache_control);
      if (!r.meta_sha256.empty()) lines.push_back("x-amz-meta-sha256: " + r.meta_sha256);
      break;
  }
  // These make a write conditional: If-Match goes through only while the object still has that
  // ETag, and If-None-Match: * only while no object has the key. Otherwise the store answers 412,
  // which S3Perform passes on without a retry.
  if (!r.if_match.empty()) lines.push_back("If-Match: " + r.if_match);
  if (r.if_none_match_any) lines.push_back("If-None-Match: *");
  for (const std::string& line : lines) t->headers = curl_slist_append(t->headers, line.c_str());
  // libcurl does not copy this list, so it has to live until the handle is cleaned up.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  return curl_multi_add_handle(multi, e) == CURLM_OK;
}

void EndTransfer(CURLM* multi, Transfer* t, CURLcode result) {
  long status = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  // A failed transfer counts as no answer even if a status line arrived: a 200 whose body broke
  // off gets status 0, so callers cannot take the partial body for a whole one.
  if (result != CURLE_OK) {
    t->response.status = 0;
    t->response.transport_error = t->error[0] != '\0' ? t->error : curl_easy_strerror(result);
    if (result == CURLE_WRITE_ERROR) t->response.transport_error = "answer over its size limit";
  } else {
    t->response.status = status;
  }
  if (t->response.status >= 300) {
    size_t from = 0;
    t->response.error_code = XmlElementText(t->response.body, "Code", &from);
  }
  // The order matters: a handle has to leave the multi handle before it is cleaned up, and the
  // header list is freed only once no handle uses it.
  curl_multi_remove_handle(multi, t->easy);
  curl_easy_cleanup(t->easy);
  t->easy = nullptr;
  curl_slist_free_all(t->headers);
  t->headers = nullptr;
}

}  // namespace

bool IsBucketArgument(const std::string& argument) { return argument.starts_with("s3://"); }

bool ParseBucketAddress(const std::string& argument, BucketAddress* address, std::string* error) {
  *address = BucketAddress();
  address->given = argument;
  if (!IsBucketArgument(argument)) {
    *error = Quoted(argument) + " is not an s3://BUCKET/PREFIX/ address";
    return false;
  }
  const std::string rest = argument.substr(5);
  const size_t slash = rest.find('/');
  address->bucket = rest.substr(0, slash);
  address->prefix = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  if (!IsBucketName(address->bucket)) {
    *error = "the bucket of " + Quoted(argument) +
             " is no bucket name (3 to 63 lower-case letters, digits, dots and hyphens); "
             "credentials never go into the address, only into AWS_ACCESS_KEY_ID and "
             "AWS_SECRET_ACCESS_KEY";
    return false;
  }
  // The closing slash lets names be appended directly, and keeps a listing of "win/" from also
  // matching keys that begin with "win-old/".
  if (!address->prefix.empty() && address->prefix.back() != '/') address->prefix += '/';
  for (unsigned char c : address->prefix) {
    if (c < 0x21 || c > 0x7e || c == '\\') {
      *error = "the prefix of " + Quoted(argument) +
               " may hold only printable ASCII without spaces or backslashes";
      return false;
    }
  }
  if (address->prefix.starts_with("/") || address->prefix.find("//") != std::string::npos) {
    *error = "the prefix of " + Quoted(argument) + " has an empty folder name";
    return false;
  }
  return true;
}

bool OpenS3Connection(const BucketAddress& address, S3Connection* c, std::string* error) {
  *c = S3Connection();
  c->address = address;
  c->access_key = Environment("AWS_ACCESS_KEY_ID");
  c->secret_key = Environment("AWS_SECRET_ACCESS_KEY");
  c->session_token = Environment("AWS_SESSION_TOKEN");
  c->region = Environment("AWS_REGION");
  if (c->region.empty()) c->region = "us-east-1";
  if (c->access_key.empty() || c->secret_key.empty()) {
    *error = "the bucket's credentials come from the environment: set AWS_ACCESS_KEY_ID and "
             "AWS_SECRET_ACCESS_KEY (and AWS_SESSION_TOKEN for temporary ones)";
    return false;
  }
  // The region becomes part of the host name and of the colon-separated signing parameters, where
  // a dot, slash or colon would change the meaning of the whole string.
  for (char ch : c->region) {
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) {
      *error = "AWS_REGION " + Quoted(c->region) + " is no region name";
      return false;
    }
  }
  std::string endpoint = Environment("AWS_ENDPOINT_URL");
  if (endpoint.empty()) {
    // Amazon's own: the bucket in the host name, unless a dot in it would
    // not match the certificate's wildcard.
    c->path_style = address.bucket.find('.') != std::string::npos;
    c->endpoint = c->path_style ? "https://s3." + c->region + ".amazonaws.com"
                                : "https://" + address.bucket + ".s3." + c->region + ".amazonaws.com";
  } else {
    while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
    const bool scheme = endpoint.starts_with("https://") || endpoint.starts_with("http://");
    if (!scheme || endpoint.find_first_of(" ?#@", 0) != std::string::npos ||
        endpoint.find('/', endpoint.find("//") + 2) != std::string::npos) {
      *error = "AWS_ENDPOINT_URL must be http:// or https:// followed by a host and port only, "
               "without a path, query or user name";
      return false;
    }
    c->endpoint = endpoint;
    // The given host does not contain the bucket, so BaseUrl has to put it in the path.
    c->path_style = true;
  }
  InitCurlOnce();
  return true;
}

std::string S3EncodeKey(const std::string& key) { return PercentEncode(key, true); }

std::string S3ObjectUrl(const S3Connection& c, const std::string& key) {
  return BaseUrl(c) + "/" + S3EncodeKey(key);
}

std::string S3ErrorText(const S3Response& r) {
  if (r.status == 0) return "no answer: " + r.transport_error;
  std::string text = "HTTP " + std::to_string(r.status);
  if (!r.error_code.empty()) text += " " + r.error_code;
  return text;
}

// At any moment a request is waiting, running or answered, and the loop ends when the first two
// are empty. Requests finish in any order, so each Transfer carries its index and the answers are
// sized up front.
void S3Perform(const S3Connection& c, const std::vector<S3Request>& requests,
               std::vector<S3Response>* responses, size_t parallel,
               void (*progress)(void* context, size_t done, uint64_t bytes),
               void* progress_context) {
  responses->assign(requests.size(), S3Response());
  if (requests.empty()) return;
  if (parallel == 0) parallel = 1;
  CURLM* multi = curl_multi_init();
  std::deque<std::unique_ptr<Transfer>> waiting;
  for (size_t i = 0; i < requests.size(); ++i) {
    auto t = std::make_unique<Transfer>();
    t->index = i;
    t->request = &requests[i];
    waiting.push_back(std::move(t));
  }
  std::vector<std::unique_ptr<Transfer>> running;
  size_t done = 0;
  uint64_t bytes = 0;
  while (!waiting.empty() || !running.empty()) {
    const auto now = std::chrono::steady_clock::now();
    // Fill the free places with requests whose retry time has come.
    for (size_t n = waiting.size(); n > 0 && running.size() < parallel; --n) {
      // Each pass looks at a waiting request at most once, because n is taken before the loop. One
      // that is not due yet goes to the back, so it does not hold up those behind it.
      std::unique_ptr<Transfer> t = std::move(waiting.front());
      waiting.pop_front();
      if (t->not_before > now) {
        waiting.push_back(std::move(t));
        continue;
      }
      if (!StartTransfer(c, multi, t.get())) {
        t->response.transport_error = "libcurl could not start the request";
        if (t->easy != nullptr) curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headers);
        t->easy = nullptr;
        t->headers = nullptr;
        (*responses)[t->index] = t->response;
        ++done;
        continue;
      }
      running.push_back(std::move(t));
    }
    int still = 0;
    curl_multi_perform(multi, &still);
    while (CURLMsg* message = curl_multi_info_read(multi, &still)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      // The result has to be read before EndTransfer, because removing the handle from the multi
      // handle invalidates the message.
      const CURLcode result = message->data.result;
      EndTransfer(multi, t, result);
      for (size_t i = 0; i < running.size(); ++i) {
        if (running[i].get() != t) continue;
        // Ownership moves out before the erase, which would otherwise destroy the Transfer still
        // in use. The vector has changed after that, so the search ends with this match.
        std::unique_ptr<Transfer> owned = std::move(running[i]);
        running.erase(running.begin() + static_cast<long>(i));
        if (Retryable(owned->response) && owned->attempt + 1 < kAttempts) {
          owned->attempt += 1;
          // attempt was just raised, so the pauses are 500, 1000 and 2000 ms before the second,
          // third and fourth tries.
          owned->not_before = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(500 << (owned->attempt - 1));
          waiting.push_back(std::move(owned));
        } else {
          // Only stored uploads count as bytes sent. offset is that of the last attempt alone, so
          // a body sent twice is counted once.
          if (owned->response.status >= 200 && owned->response.status < 300 &&
              owned->request->method == S3Request::Method::kPut)
            bytes += owned->offset;
          (*responses)[owned->index] = std::move(owned->response);
          ++done;
          if (progress != nullptr) progress(progress_context, done, bytes);
        }
        break;
      }
    }
    if (!running.empty()) {
      // Wakes on network activity, and after 100 ms at the latest so that a retry that has come
      // due gets a free place.
      curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    } else if (!waiting.empty()) {
      // Only delayed retries are left, so a short sleep keeps the loop from spinning until one is
      // due.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  curl_multi_cleanup(multi);
}

S3Response S3Call(const S3Connection& c, const S3Request& request) {
  std::vector<S3Response> responses;
  S3Perform(c, {request}, &responses, 1);
  return responses[0];
}

// A plain text search, not an XML parser: it finds a tag only when written without attributes.
// When nothing is found, *from goes to the end of the text, so a caller that repeats the search
// stops.
std::string XmlElementText(const std::string& xml, const std::string& tag, size_t* from) {
  const std::string open = "<" + tag + ">";
  const std::string close = "</" + tag + ">";
  const size_t start = xml.find(open, *from);
  if (start == std::string::npos) {
    *from = xml.size();
    return std::string();
  }
  const size_t text_start = start + open.size();
  const size_t end = xml.find(close, text_start);
  if (end == std::string::npos) {
    *from = xml.size();
    return std::string();
  }
  *from = end + close.size();
  const std::string raw = xml.substr(text_start, end - text_start);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const size_t semi = raw.find(';', i);
    if (semi == std::string::npos) {
      out += raw.substr(i);
      break;
    }
    const std::string name = raw.substr(i + 1, semi - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (name.size() > 1 && name[0] == '#') {
      // For "#x2F" the digits start after the "x" and give 0x2F, a "/"; for "#47" they start after
      // the "#" and give the same character.
      const unsigned long code = name[1] == 'x' ? std::strtoul(name.c_str() + 2, nullptr, 16)
                                                : std::strtoul(name.c_str() + 1, nullptr, 10);
      // Keys here are printable ASCII; anything else stays visible as a
      // character that no key of ours holds.
      out += code > 0 && code < 0x80 ? static_cast<char>(code) : '?';
    } else {
      out += raw.substr(i, semi - i + 1);
    }
    i = semi;
  }
  return out;
}

// Fetches pages until the store says the list is complete. On false, keys may hold the pages read
// so far, which is no full listing.
bool S3ListKeys(const S3Connection& c, const std::string& prefix, std::vector<S3Listed>* keys,
                std::string* error) {
  keys->clear();
  std::string token;
  for (;;) {
    S3Request request;
    request.method = S3Request::Method::kGet;
    // In the order the signature's canonical query needs: sorted by name.
    request.query = token.empty() ? std::string()
                                  : "continuation-token=" + PercentEncode(token, false) + "&";
    request.query += "list-type=2&prefix=" + PercentEncode(prefix, false);
    const S3Response response = S3Call(c, request);
    if (response.status != 200) {
      *error = "cannot list " + Quoted(c.address.given) + ": " + S3ErrorText(response);
      return false;
    }
    const std::string& xml = response.body;
    size_t at = 0;
    for (;;) {
      const size_t start = xml.find("<Contents>", at);
      if (start == std::string::npos) break;
      const size_t end = xml.find("</Contents>", start);
      if (end == std::string::npos) break;
      // Each entry is cut out first, so a missing element cannot be filled from the next entry.
      // from goes back to 0 before each lookup, so the order of the elements inside does not
      // matter.
      const std::string one = xml.substr(start, end - start);
      S3Listed listed;
      size_t from = 0;
      listed.key = XmlElementText(one, "Key", &from);
      from = 0;
      listed.size = std::strtoull(XmlElementText(one, "Size", &from).c_str(), nullptr, 10);
      from = 0;
      listed.last_modified = XmlElementText(one, "LastModified", &from);
      keys->push_back(listed);
      at = end;
    }
    size_t from = 0;
    const bool truncated = XmlElementText(xml, "IsTruncated", &from) == "true";
    from = 0;
    token = XmlElementText(xml, "NextContinuationToken", &from);
    if (!truncated) return true;
    // Going on with an empty token would ask for the first page again, without end.
    if (token.empty()) {
      *error = "the listing of " + Quoted(c.address.given) + " is cut short without a way on";
      return false;
    }
  }
}
