#pragma once
// S3 requests for the bucket side of korvan-patch, spoken through libcurl,
// which signs every request with AWS Signature Version 4 (CURLOPT_AWS_SIGV4):
// no request is signed by hand here.
//
// Where and as whom comes only from the environment, as every S3 tool reads
// it: AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY, AWS_SESSION_TOKEN (optional),
// AWS_REGION (us-east-1 when unset) and AWS_ENDPOINT_URL (an S3-compatible
// store; Amazon's own endpoint for the region when unset). The keys never
// appear in a message, and libcurl's verbose output stays off.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// s3://BUCKET/PREFIX/ as given on the command line.
struct BucketAddress {
  std::string given;   // for messages
  std::string bucket;
  std::string prefix;  // empty, or ends in "/"
};

// True for arguments that name a bucket rather than a local path.
bool IsBucketArgument(const std::string& argument);
bool ParseBucketAddress(const std::string& argument, BucketAddress* address, std::string* error);

struct S3Connection {
  BucketAddress address;
  std::string endpoint;  // scheme://host[:port], no trailing "/"
  bool path_style = true;  // endpoint/BUCKET/KEY, else BUCKET.host/KEY
  std::string region;
  std::string access_key;
  std::string secret_key;
  std::string session_token;
};

// Reads the environment. False with *error naming what is missing.
bool OpenS3Connection(const BucketAddress& address, S3Connection* connection, std::string* error);

// One request. key is relative to the bucket (the caller adds the prefix).
struct S3Request {
  enum class Method { kHead, kGet, kPut, kDelete };
  Method method = Method::kGet;
  std::string key;
  std::string query;           // already in canonical order and encoding, without "?"
  std::string body;            // for a PUT from memory
  int body_fd = -1;            // for a PUT from a file (not owned), body_size bytes from 0
  uint64_t body_size = 0;
  std::string body_sha256;     // the body's digest when known (a file's manifest digest)
  std::string cache_control;   // sent with a PUT when not empty
  std::string meta_sha256;     // kept with a PUT as x-amz-meta-sha256, read back by HEAD
  std::string if_match;        // an ETag as the store gave it
  bool if_none_match_any = false;  // If-None-Match: * (create only)
  size_t body_cap = 64 * 1024 * 1024;  // a GET's answer longer than this fails
};

struct S3Response {
  long status = 0;             // 0 when no answer came
  std::string transport_error; // why no answer came
  std::string body;
  std::string etag;            // as sent, quotes included
  std::string cache_control;   // empty when the object has none
  std::string meta_sha256;     // x-amz-meta-sha256, empty when absent
  uint64_t content_length = 0;
  bool has_content_length = false;
  std::string error_code;      // <Code> of an S3 error answer, e.g. "AccessDenied"
};

// "HTTP 403 AccessDenied", "no answer: ..." for messages.
std::string S3ErrorText(const S3Response& response);

// The object's URL (no credentials in it), for messages.
std::string S3ObjectUrl(const S3Connection& connection, const std::string& key);

// Runs every request, up to `parallel` at a time over reused connections;
// responses[i] answers requests[i]. Answers of 5xx, 429 and broken
// transfers are retried a few times; every other answer is final. progress,
// when given, is called after each request ends with the count done.
void S3Perform(const S3Connection& connection, const std::vector<S3Request>& requests,
               std::vector<S3Response>* responses, size_t parallel,
               void (*progress)(void* context, size_t done, uint64_t bytes) = nullptr,
               void* progress_context = nullptr);

// One request alone.
S3Response S3Call(const S3Connection& connection, const S3Request& request);

struct S3Listed {
  std::string key;  // relative to the bucket
  uint64_t size = 0;
  std::string last_modified;  // as the store gives it (ISO 8601)
};

// Every key below prefix (ListObjectsV2, page by page). False with *error on
// the first failed page.
bool S3ListKeys(const S3Connection& connection, const std::string& prefix,
                std::vector<S3Listed>* keys, std::string* error);

// RFC 3986 encoding of a key for a URL path: unreserved bytes and "/" stay,
// everything else becomes %XX.
std::string S3EncodeKey(const std::string& key);

// The text between the first <tag> and </tag> of an XML answer, with the five
// predefined entities and numeric character references decoded; empty when
// absent. from is where to start looking and gets the position after it.
std::string XmlElementText(const std::string& xml, const std::string& tag, size_t* from);
