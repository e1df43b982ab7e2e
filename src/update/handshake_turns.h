#pragma once
// Turns for the TLS handshakes of one kept HTTP session. While handshakes
// go well, any number run at once, as a player's system should make them.
// When one breaks off, the handshakes already running are let finish and
// the rest go one at a time; after each kCleanTurnsPerStep turns that went
// well, one more may run at once, up to one fewer than were at once when
// the last handshake broke. Some TLS stacks break handshakes made at the
// same time (Wine's, measured: thousands of failures in 10,000 fresh
// connections from 8 threads, 0 or 1 from 2 or 4, none one at a time); the
// pace finds what the player's stack holds, and on a stack that breaks none
// nothing ever waits.
//
// A turn lasts from a request's send to its completion: the connection, the
// handshake and the request going out, not the wait for the answer. A
// request on a connection already open takes its turn and gives it back
// almost at once, so with keep-alive the pace costs only new connections.
#include <condition_variable>
#include <functional>
#include <mutex>

inline constexpr int kCleanTurnsPerStep = 32;

struct HandshakeTurns {
  std::mutex lock;
  std::condition_variable changed;
  int running = 0;  // under lock: requests inside their turn
  int limit = 0;    // under lock: turns at once; 0 until a handshake broke (no limit)
  int ceiling = 0;  // under lock: the limit stays below it; the number at once when one last broke
  int clean = 0;    // under lock: turns that went well since the limit last changed
};

// Waits for the request's turn. give_up is asked while it waits (at least
// every 50 ms, never under the lock); false when it said so first.
bool TakeHandshakeTurn(HandshakeTurns* turns, const std::function<bool()>& give_up);

// The turn is over: went_out when the request was sent (its handshake, if
// it made one, held), false when it failed on the way.
void EndHandshakeTurn(HandshakeTurns* turns, bool went_out);

// A handshake broke off (its turn already ended): one at a time from now on,
// rising again later. Returns the most that may run at once again, for the
// run log.
int HandshakeBrokeOff(HandshakeTurns* turns);
