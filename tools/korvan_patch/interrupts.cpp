/*
 * Turns SIGINT, SIGTERM and SIGHUP into one flag that running code polls.
 */
#include "interrupts.h"

#include <signal.h>

#include <csignal>

namespace {

// Written inside a signal handler, hence volatile and sig_atomic_t; nothing here clears it.
volatile std::sig_atomic_t interrupt_flag = 0;

void OnInterrupt(int) { interrupt_flag = 1; }

}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool InterruptRequested() { return interrupt_flag != 0; }
