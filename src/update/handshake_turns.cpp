#include "update/handshake_turns.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kGiveUpLook(50);

}  // namespace

bool TakeHandshakeTurn(HandshakeTurns* turns, const std::function<bool()>& give_up) {
  std::unique_lock<std::mutex> hold(turns->lock);
  const auto free = [turns] { return turns->limit == 0 || turns->running < turns->limit; };
  while (!free()) {
    hold.unlock();
    const bool stop = give_up();
    hold.lock();
    if (free()) break;
    if (stop) return false;
    turns->changed.wait_for(hold, kGiveUpLook, free);
  }
  ++turns->running;
  return true;
}

void EndHandshakeTurn(HandshakeTurns* turns, bool went_out) {
  {
    std::lock_guard<std::mutex> hold(turns->lock);
    --turns->running;
    if (went_out && turns->limit != 0 && ++turns->clean >= kCleanTurnsPerStep &&
        turns->limit + 1 < turns->ceiling) {
      ++turns->limit;
      turns->clean = 0;
    }
  }
  turns->changed.notify_all();
}

int HandshakeBrokeOff(HandshakeTurns* turns) {
  std::lock_guard<std::mutex> hold(turns->lock);
  // The broken one and those still running were at once; one at a time
  // always stays allowed: a handshake that breaks alone met no other.
  const int at_once = turns->running + 1;
  if (turns->ceiling == 0 || at_once < turns->ceiling) turns->ceiling = at_once < 2 ? 2 : at_once;
  turns->limit = 1;
  turns->clean = 0;
  return turns->ceiling - 1;
}
