#pragma once
// The options the release commands share, each read and checked in one
// place: the patch key a release is checked with, the served link's lock,
// and the release key and lifetime a new release record is signed with.
#include <cstdint>
#include <string>

#include "command_args.h"
#include "folder_locks.h"
#include "key_files.h"
#include "served_link.h"

// The key from --public-key, or fallback when the option is absent. Prints
// the refusal itself.
bool TakePublicKey(const CommandArgs& args, const std::string& fallback, bool required,
                   std::string* key);

// The patch key a release is checked with when none may be missing: the
// one --public-key gives, else the one the last switch of the link was
// verified with, else the one every launcher shipped in release_dir trusts
// (publish refuses launchers that trust another key than the patch's).
// Prints the refusal itself.
bool FindPatchKey(const CommandArgs& args, const ServedLink& link, const std::string& release_dir,
                  const char* command, std::string* key);

// The served link's lock for command, waiting as --wait says. Prints the
// refusal itself; the exit code is in *exit_code.
bool LockServedLink(const CommandArgs& args, const ServedLink& link, const char* command,
                    FolderLock* lock, int* exit_code);

// --release-key FILE and --valid-for DURATION: what a new release record is
// signed with and how long it stays valid.
struct RecordSigning {
  std::string key_path;
  SecretKey key;
  int64_t valid_for = 0;  // seconds
};

// Reads both (the key file checked as keygen writes it; the duration as
// ParseDuration reads it, kDefaultValidForSeconds when absent). Refuses a
// key file inside the folders a web server may serve (release_dir, and the
// folder that holds the link). Prints the refusal itself.
bool TakeRecordSigning(const CommandArgs& args, const ServedLink& link, const std::string& release_dir,
                       const char* command, RecordSigning* signing, int* exit_code);
