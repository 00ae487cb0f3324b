// Fuzzes the start-up load of the progress journal: the bytes are the content
// of "TablaDiario.json" and go through the real path (the table store, the
// repair, the folding of old days, the backup and the save), under a clock
// that is right, behind or ahead of the days written; then through the
// figures of the grown-ups' page and a played turn saved and loaded back.
#include <cmath>

#include "app/journal.h"
#include "fuzz_support.h"

namespace {
using nlohmann::json;

const char* const kFile = "TablaDiario";

void checkEntry(const json& e, std::int64_t cap, double secondsCap, const std::string& where) {
  CMFUZZ_CHECK(e.is_object(), where, ": ", e.dump());
  for (const char* k : {"won", "right", "wrong"}) {
    CMFUZZ_CHECK(e.contains(k) && e[k].is_number_integer(), where, " ", k, ": ", e.dump());
    const auto n = e[k].get<std::int64_t>();
    CMFUZZ_CHECK(n >= 0 && n <= cap, where, " ", k, " = ", n);
  }
  CMFUZZ_CHECK(e.contains("seconds") && e["seconds"].is_number(), where, " seconds");
  const double s = e["seconds"].get<double>();
  CMFUZZ_CHECK(std::isfinite(s) && s >= 0 && s <= secondsCap, where, " seconds = ", s);
  CMFUZZ_CHECK(e.contains("kinds") && e["kinds"].is_object(), where, " kinds");
  for (auto& [kind, rw] : e["kinds"].items())
    for (const char* k : {"right", "wrong"}) {
      CMFUZZ_CHECK(rw.contains(k) && rw[k].is_number_integer(), where, " kind ", kind);
      const auto n = rw[k].get<std::int64_t>();
      CMFUZZ_CHECK(n >= 0 && n <= cap, where, " kind ", kind, " ", k, " = ", n);
    }
}

// The turns won that a journal holds, over days and totals. A table read
// from disk may lack any part (a sound repair then adds it empty): what is
// absent holds nothing.
std::int64_t wonIn(const json& games) {
  std::int64_t won = 0;
  if (!games.is_object()) return 0;
  for (auto& [game, e] : games.items())
    if (e.is_object() && e.contains("won") && e["won"].is_number_integer()) won += e["won"].get<std::int64_t>();
  return won;
}

std::int64_t wonOf(const json& t) {
  if (!t.is_object()) return 0;
  std::int64_t won = 0;
  if (t.contains("days") && t["days"].is_object())
    for (auto& [day, games] : t["days"].items()) won += wonIn(games);
  if (t.contains("totals")) won += wonIn(t["totals"]);
  return won;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cmfuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const clocks[] = {"2026-12-24", "1995-03-04", "2030-06-01", "not a day"};
  const char* today = clocks[size % 4];
  cm::setJournalClock([today] { return std::string(today); });
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto path = cmfuzz::placeInput(kFile, data, size);
  const eng::LoadResult seen = cm::tableStore()->loadRaw(kFile);

  cm::loadJournal();
  const json t = cm::journal();
  CMFUZZ_CHECK(t.is_object() && t.size() == 2 && t["days"].is_object() && t["totals"].is_object(), t.dump());
  for (auto& [day, games] : t["days"].items()) {
    CMFUZZ_CHECK(games.is_object(), "day ", day);
    for (auto& [game, e] : games.items()) checkEntry(e, cm::kMaxDayCount, cm::kDaySeconds, day + " " + game);
  }
  for (auto& [game, e] : t["totals"].items()) checkEntry(e, cm::kMaxTotalCount, cm::kMaxTotalSeconds, "totals " + game);

  // A sound journal loses nothing: folding only moves counts into the totals.
  std::vector<std::string> fixes;
  if (seen.ok()) {
    cm::repairJournal(seen.value, &fixes);
    if (fixes.empty()) CMFUZZ_CHECK(wonOf(t) == wonOf(seen.value), "turns lost in folding: ", t.dump());
  }

  // The figures of the page stay within what the journal holds.
  for (int g = 1; g <= 12; ++g) {
    const cm::GameFigures f = cm::figuresFor(g);
    CMFUZZ_CHECK(f.won7 >= 0 && f.won7 <= f.wonAll && f.right7 <= f.rightAll && f.wrong7 <= f.wrongAll, "game ", g);
    CMFUZZ_CHECK(f.minutes7.size() == 7, "game ", g);
    for (double m : f.minutes7) CMFUZZ_CHECK(std::isfinite(m) && m >= 0, "game ", g, " minutes ", m);
  }

  // On disk: the journal as kept, and the whole input beside it whenever a
  // value was changed or dropped.
  const eng::LoadResult after = cm::tableStore()->loadRaw(kFile);
  CMFUZZ_CHECK(after.ok(), "file on disk is ", eng::toString(after.status), ": ", after.error);
  CMFUZZ_CHECK(after.value == t, "file on disk ", after.value.dump(), " != journal ", t.dump());
  const bool repaired = seen.status == eng::LoadResult::Status::Invalid || !fixes.empty();
  const auto bad = cmfuzz::docsDir() / (std::string(kFile) + ".json.bad");
  CMFUZZ_CHECK(std::filesystem::exists(bad) == repaired, repaired ? "a repair kept no backup" : "a backup without a repair");
  if (repaired) CMFUZZ_CHECK(cmfuzz::readText(bad) == input, "the backup is not the whole file as it was");

  // Loaded again it is stable: nothing changes, nothing is logged or written.
  const std::string text = cmfuzz::readText(path);
  eng::clearLog();
  cm::loadJournal();
  CMFUZZ_CHECK(cm::journal() == t, "second load gave ", cm::journal().dump());
  CMFUZZ_CHECK(eng::logLines().empty(), "second load logged: ", eng::logLines().front());
  CMFUZZ_CHECK(cmfuzz::readText(path) == text, "second load rewrote the file");

  // A turn played and saved comes back at the next start.
  const std::int64_t before = wonOf(t);
  const std::string game = std::to_string(1 + size % 12);
  const bool isDay = std::string(today) != "not a day";
  const json& into = isDay ? t["days"].value(today, json::object()) : t["totals"];
  const std::int64_t had = into.contains(game) ? into[game]["won"].get<std::int64_t>() : 0;
  cm::journalTurnWon(std::stoi(game));
  CMFUZZ_CHECK(cm::saveJournal(), "saveJournal failed");
  cm::loadJournal();
  // Unless its day (or the totals) already holds all it can, the turn counts;
  // far from the totals' bound, folding loses none.
  const bool full = had >= (isDay ? cm::kMaxDayCount : cm::kMaxTotalCount);
  if (!full && before < cm::kMaxTotalCount / 2)
    CMFUZZ_CHECK(wonOf(cm::journal()) == before + 1, "the turn played was lost: ", cm::journal().dump());
  return 0;
}
