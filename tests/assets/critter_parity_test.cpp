// The even and odd game's number pictures: their look must not give the answer
// away. Read from the drawings: each critter's kind (by its ears), its body colour
// and the balloons it holds.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string readArt(const std::string& rel) {
  std::ifstream in(std::string(CM_SOURCE_DIR) + "/assets/art/" + rel);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Critter {
  std::string kind, body;
  int balloons = 0;
};

// The kind is told by the head's features, each drawn by one family member only.
std::string kindOf(const std::string& svg) {
  const std::map<std::string, std::string> marks = {
      {"bear", R"(<circle cx="52" cy="98" r="16")"},      // round ears
      {"cat", R"(<path d="M44 112 L50 70 L82 94 Z")"},    // pointed ears
      {"bunny", R"(rx="11" ry="24" transform="rotate(-18)"},  // long ears
      {"antenna", R"(<path d="M76 96 Q64.0 80 60 76")"},  // antennae
  };
  std::string kind;
  for (const auto& [name, mark] : marks)
    if (svg.find(mark) != std::string::npos) {
      EXPECT_TRUE(kind.empty()) << "two kinds in one picture: " << kind << ", " << name;
      kind = name;
    }
  return kind;
}

Critter read(int n) {
  const std::string svg = readArt("critter/fig" + std::to_string(n) + ".svg");
  Critter c;
  c.kind = kindOf(svg);
  std::smatch m;
  if (std::regex_search(svg, m, std::regex(R"re(<ellipse cx="90" cy="139" rx="52" ry="48" fill="(#[0-9a-fA-F]{6})")re")))
    c.body = m[1];
  const std::regex balloon(R"(<ellipse cx="[\d.]+" cy="[\d.]+" rx="11" ry="13")");
  c.balloons = static_cast<int>(std::distance(std::sregex_iterator(svg.begin(), svg.end(), balloon), std::sregex_iterator()));
  return c;
}

TEST(CritterFamily, NoKindOrColourStandsForOneParity) {
  std::map<std::string, std::set<int>> parities;  // kind -> parities it shows
  std::set<std::string> colours;
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE("fig" + std::to_string(n));
    const Critter c = read(n);
    ASSERT_FALSE(c.kind.empty()) << "no known kind";
    ASSERT_FALSE(c.body.empty()) << "no body colour";
    parities[c.kind].insert(n % 2);
    EXPECT_TRUE(colours.insert(c.body).second) << "colour " << c.body << " used twice";
    // What it holds counts its number.
    EXPECT_EQ(c.balloons, n);
  }
  for (const auto& [kind, p] : parities) EXPECT_EQ(p.size(), 2u) << kind << " shows one parity only";
}

}  // namespace
