#pragma once
// Whether the game folder holds an installed game, as the end of a run
// reports it: the play button stays off until a first install has finished.

// Whether the game executable (Korvan.exe) is a file in the game folder.
bool GameExecutablePresent();

// Whether a run that ended in `ready` or not leaves the game uninstalled: no
// executable now, or a first install (none when the run began) that did not
// finish, whose executable may be in place while other files are missing.
inline bool GameMissingAfterRun(bool ready, bool present_at_start, bool present_now) {
  if (ready) return false;
  return !present_at_start || !present_now;
}
