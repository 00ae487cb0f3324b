/*
 * Builds automation scripts as plain text lines and runs them in a child app. Touch helpers format
 * the lines, menuTap finds a game's button by launching the app once to dump its menu, and
 * GameSession starts from that tap and collects further lines. Every run replays the whole script
 * from launch, so no app state carries over in the session itself.
 */
#include "tests/support/game_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <tuple>

namespace cmtest {

std::string wait(int ms) { return "wait " + std::to_string(ms); }

std::string at(const std::string& verb, double x, double y, bool whole) {
  if (whole)
    return verb + " " + std::to_string(static_cast<int>(std::lround(x))) + " " +
           std::to_string(static_cast<int>(std::lround(y)));
  return verb + " " + std::to_string(x) + " " + std::to_string(y);
}

std::string tapAt(std::pair<double, double> p, bool whole) { return at("tap", p.first, p.second, whole); }
std::string tapOn(const nlohmann::json& node, bool whole) { return tapAt(centreOf(node), whole); }

std::vector<std::string> dragLines(double fromX, double fromY, double x, double y, DragSteps steps) {
  std::vector<std::string> l = {at("down", fromX, fromY)};
  if (steps.waitAfterDown) l.push_back(wait(steps.waitMs));
  for (int k = 1; k <= steps.moves; ++k) {
    // The last move lands on the target: from 0 to 100 in 5 moves gives 20, 40, 60, 80, 100. With
    // no moves the loop, and so the division, is skipped.
    l.push_back(at("move", fromX + (x - fromX) * k / steps.moves, fromY + (y - fromY) * k / steps.moves));
    if (steps.waitMs > 0) l.push_back(wait(steps.waitMs));
  }
  if (steps.lift) l.push_back(at("up", x, y));
  return l;
}

std::string menuTap(int game, const AppOptions& o) {
  static std::map<std::tuple<std::string, std::string, std::string>, nlohmann::json> menus;
  // Seed and dev are not in the key, so the first caller's values serve later ones.
  const auto key = std::make_tuple(o.size, o.lang, o.platform);
  auto it = menus.find(key);
  if (it == menus.end()) {
    AppOptions probe = o;
    probe.docs.clear();
    AppRun r = runApp({wait(kMenuReadyMs), "dump", "quit"}, probe);
    EXPECT_EQ(r.exitCode, 0) << r.console;
    EXPECT_EQ(r.dumps.size(), 1u) << r.console;
    // A failed probe is not cached, so the next call launches again.
    if (r.exitCode != 0 || r.dumps.empty()) return "tap 0 0";
    it = menus.emplace(key, r.dumps[0]).first;
  }
  const std::string name = "game" + std::to_string(game);
  auto found = nodesNamed(it->second, name);
  EXPECT_EQ(found.size(), 1u) << name;
  return found.empty() ? "tap 0 0" : tapOn(found[0]);
}

std::vector<std::string> enterGame(int game, const AppOptions& o, int enterMs) {
  return {wait(kMenuReadyMs), menuTap(game, o), wait(enterMs)};
}

GameSession::GameSession(int game, AppOptions o, int enterMs) : o_(std::move(o)) {
  // Reads o_, since o has been moved from.
  lines_ = enterGame(game, o_, enterMs);
}

GameSession& GameSession::add(const std::vector<std::string>& more) {
  lines_.insert(lines_.end(), more.begin(), more.end());
  return *this;
}

// Counts k from 1; a k of 0 or beyond the matches changes nothing. After down, up, down, up,
// erase("up", 2) then erase("down", 1) leaves one touch.
void GameSession::erase(const std::string& cmd, int k) {
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
    if (it->rfind(cmd + " ", 0) == 0 && --k == 0) {
      // A reverse iterator's base is one element further on, hence the next.
      lines_.erase(std::next(it).base());
      return;
    }
}

AppRun GameSession::run() const {
  // Works on a copy, so "quit" never enters lines_ and the session can still grow.
  auto s = lines_;
  s.push_back("quit");
  AppRun r = runApp(s, o_);
  EXPECT_EQ(r.exitCode, 0) << r.console;
  return r;
}

}  // namespace cmtest
