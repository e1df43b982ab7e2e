#pragma once
// The korvan-patch commands. Each takes the whole argv (argv[1] is the
// command's name), prints its own messages and returns the exit code.

int RunKeygen(int argc, char** argv);
int RunPublish(int argc, char** argv);
int RunVerify(int argc, char** argv);
int RunRelease(int argc, char** argv);
// "release refresh", reached through RunRelease.
int RunReleaseRefresh(int argc, char** argv);
int RunDiff(int argc, char** argv);
int RunLauncherInfo(int argc, char** argv);
