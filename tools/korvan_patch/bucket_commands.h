#pragma once
// release switch, rollback, refresh, list and prune, and verify, when the
// served place is s3://BUCKET/PREFIX/ rather than a local link: the command
// files read the command line and hand over here. Each prints its own
// messages and returns the exit code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "command_args.h"

struct BucketCommandOptions {
  std::string public_key;  // empty: the one the last switch recorded
  bool allow_development = false;
  bool plain_layout = false;  // also write manifest.txt, manifest.sig and files/ (older launchers)
  int wait_seconds = 600;
  size_t keep = 0;
  int64_t cdn_margin_seconds = 86400;
};

// switch, rollback and refresh sign a new release record with the release
// key and lifetime args give (--release-key, --valid-for).
int BucketSwitch(const std::string& bucket, const std::string& release_dir, const CommandArgs& args,
                 const BucketCommandOptions& options);
int BucketRollback(const std::string& bucket, const CommandArgs& args,
                   const BucketCommandOptions& options);
int BucketRefresh(const std::string& bucket, const CommandArgs& args,
                  const BucketCommandOptions& options);
int BucketList(const std::string& bucket, const BucketCommandOptions& options);
int BucketPrune(const std::string& bucket, const BucketCommandOptions& options);
int BucketVerify(const std::string& bucket, const BucketCommandOptions& options);

// The options that concern a bucket, from the command line of `command`
// whose served argument is `served`. Options only a bucket takes are refused
// for a local link. False after printing why (a usage error).
bool ReadBucketOptions(const CommandArgs& args, const std::string& served, const char* command,
                       BucketCommandOptions* options);

// list and prune on a bucket take the bucket alone: its releases are the
// ones switched into it, not the folders of a RELEASES_DIR.
bool BucketTakesNoReleasesDir(const CommandArgs& args, const char* command);
