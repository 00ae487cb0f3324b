// Asset inventory: every asset name the code uses must resolve to a built,
// non-empty file, and every picture must be built at twice its logical size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"

namespace fs = std::filesystem;

namespace {

// Scans the C++ sources for string literals that are whole asset names, adds the names expanded
// from the patterns in assets/names.txt, and asks the asset resolver whether each has a built
// file. The scanner and the expander are first tested on small fixtures, and the resolver on fixed
// names, since the inventory relies on all three. Further checks compare the built pictures with
// the viewBox of their drawings and look at the fonts. The asset root is state shared by the whole
// process, so a test that resolves names sets the root it needs first.
const fs::path kSource = CM_SOURCE_DIR;
const fs::path kAssets = CM_ASSET_DIR;

// A file that cannot be opened reads as an empty string, which the callers meet as no literals, no
// viewBox or no PNG header. Binary mode keeps the bytes unchanged for the header checks.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Literal {
  std::string text;
  int line;
};

// The string literals of a C++ source, outside comments. Escapes are kept as
// written (asset names have none); raw strings are read to their delimiter.
std::vector<Literal> stringLiterals(std::string_view src) {
  std::vector<Literal> out;
  int line = 1;
  size_t i = 0;
  const size_t n = src.size();
  // Moves i forward and counts the newlines it passes. Skipping text by setting i directly would
  // make later line numbers too small. A target past the end stops at the end.
  auto advance = [&](size_t to) {
    for (; i < to && i < n; ++i)
      if (src[i] == '\n') ++line;
  };
  while (i < n) {
    char c = src[i];
    if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      size_t end = src.find('\n', i);
      // A comment without an end runs to the end of the source, so its contents are not taken for
      // literals.
      advance(end == std::string_view::npos ? n : end);
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      size_t end = src.find("*/", i + 2);
      advance(end == std::string_view::npos ? n : end + 2);
    } else if (c == 'R' && i + 1 < n && src[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(src[i - 1])) || src[i - 1] == '_') ||
                src[i - 1] == '8' || src[i - 1] == 'u' || src[i - 1] == 'U' || src[i - 1] == 'L')) {
      // The R opens a raw string only if it does not end a longer identifier; the encoding
      // prefixes u8, u, U and L are the exceptions. The delimiter lies between the quote and this
      // parenthesis.
      size_t open = src.find('(', i + 2);
      if (open == std::string_view::npos) break;
      // For R"x(images/raw.png)x" the closing mark is )x", so a plain quote or parenthesis inside
      // the text does not end it.
      std::string close = ")" + std::string(src.substr(i + 2, open - (i + 2))) + "\"";
      size_t end = src.find(close, open + 1);
      if (end == std::string_view::npos) end = n;
      // The literal is stored before advancing, so its line is the one where it starts.
      out.push_back({std::string(src.substr(open + 1, end - open - 1)), line});
      advance(std::min(n, end + close.size()));
    } else if (c == '"' || c == '\'') {
      // A quote right after a digit is a digit separator (1'000), not a literal.
      if (c == '\'' && i > 0 && std::isdigit(static_cast<unsigned char>(src[i - 1]))) {
        // Only the separator is stepped over. Taken as an opening quote, it would swallow the code
        // up to the next quote or the end of the line.
        ++i;
        continue;
      }
      int startLine = line;
      size_t j = i + 1;
      std::string text;
      // Stopping at a newline limits the damage of an unpaired quote to its own line.
      while (j < n && src[j] != c && src[j] != '\n') {
        if (src[j] == '\\' && j + 1 < n) {
          // The backslash is kept and the character after it is taken without a look, so \" does
          // not end the literal.
          text += src[j];
          ++j;
        }
        text += src[j];
        ++j;
      }
      // Character literals are scanned too, so that '"' does not open a string, but they are not
      // recorded.
      if (c == '"') out.push_back({text, startLine});
      advance(j + 1);
    } else {
      advance(i + 1);
    }
  }
  return out;
}

// Whether a literal is a whole logical asset name: a picture or sound path, a
// character skeleton "N/N.json", or a font name. Fragments such as ".png" or
// "levels/level" and format strings are parts of composed names, which
// assets/names.txt lists instead.
bool isAssetName(const std::string& s) {
  if (s == "fredoka" || s == "bradbunr") return true;
  // The whole literal has to match. A format such as "mp3/positive%d.mp3" fails on the percent
  // sign, and an address fails on its colon.
  static const std::regex file(R"(([A-Za-z0-9_\-]+/)*[A-Za-z0-9_\-]+\.(png|jpg|mp3|wav))");
  static const std::regex skeleton(R"(([A-Za-z0-9_\-]+)/\1\.json)");
  return std::regex_match(s, file) || std::regex_match(s, skeleton);
}

// Expands one pattern of assets/names.txt; see the syntax in that file.
// Returns nothing for a malformed pattern.
std::optional<std::vector<std::string>> expandPattern(const std::string& pattern) {
  size_t open = pattern.find('{');
  if (open == std::string::npos) {
    // A pattern without braces stands for itself, and a closing brace with no opening one is
    // malformed. This also ends the recursion below.
    if (pattern.find('}') != std::string::npos) return std::nullopt;
    return std::vector<std::string>{pattern};
  }
  size_t close = pattern.find('}', open);
  if (close == std::string::npos) return std::nullopt;
  std::string body = pattern.substr(open + 1, close - open - 1);
  // Groups do not nest: in a{{1..2}}.png the body up to the first closing brace still holds an
  // opening one.
  if (body.find('{') != std::string::npos) return std::nullopt;
  std::vector<std::string> choices;
  static const std::regex range(R"((\d+)\.\.(\d+))");
  std::smatch m;
  if (std::regex_match(body, m, range)) {
    long a = std::stol(m[1]), b = std::stol(m[2]);
    // The span limit keeps a mistyped range from producing a huge list: 1..99999 is refused, as is
    // a range that runs backwards.
    if (a > b || b - a > 10000) return std::nullopt;
    // A leading zero on the first number asks for padding to its length. 01..02 gives 01 and 02,
    // while 9..10 gives 9 and 10 with no padding.
    size_t width = (m[1].str().size() > 1 && m[1].str()[0] == '0') ? m[1].str().size() : 0;
    for (long k = a; k <= b; ++k) {
      std::string v = std::to_string(k);
      if (v.size() < width) v.insert(0, width - v.size(), '0');
      choices.push_back(v);
    }
  } else if (body.find(',') != std::string::npos) {
    std::stringstream ss(body);
    std::string item;
    while (std::getline(ss, item, ',')) {
      if (item.empty()) return std::nullopt;
      choices.push_back(item);
    }
    // getline does not report an empty item after a final comma, so "x," would otherwise pass as
    // the single choice x.
    if (body.back() == ',') return std::nullopt;
  } else {
    return std::nullopt;
  }
  // The text after the group is expanded on its own. Its results are combined with each choice
  // here, and a fault further right makes the whole pattern malformed.
  auto rest = expandPattern(pattern.substr(close + 1));
  if (!rest) return std::nullopt;
  std::vector<std::string> out;
  std::string head = pattern.substr(0, open);
  // The leftmost group varies slowest: a{1..2}b{x,y} gives a1bx, a1by, a2bx, a2by.
  for (const auto& c : choices)
    for (const auto& r : *rest) out.push_back(head + c + r);
  return out;
}

struct Use {
  std::string where;  // "games/tren4.cpp:12" or "assets/names.txt:20"
};

// Every asset name the code uses, with the first place that uses it. Parse
// errors in names.txt are reported through `errors`.
std::map<std::string, Use> referencedNames(std::vector<std::string>& errors) {
  std::map<std::string, Use> names;
  for (const char* dir : {"engine", "app", "scenes", "kit", "games", "classes"}) {
    fs::path root = kSource / dir;
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".cc" && ext != ".h" && ext != ".hpp" && ext != ".inl") continue;
      std::string rel = fs::relative(e.path(), kSource).generic_string();
      // emplace leaves an existing entry alone, so a name keeps the first place found. Sources are
      // read before names.txt, so a name in both is reported at its source line.
      for (const auto& lit : stringLiterals(readFile(e.path())))
        if (isAssetName(lit.text)) names.emplace(lit.text, Use{rel + ":" + std::to_string(lit.line)});
    }
  }
  std::ifstream in(kSource / "assets/names.txt");
  if (!in) {
    errors.push_back("assets/names.txt is missing");
    // The names found in the sources are still returned, so a missing list does not hide missing
    // files.
    return names;
  }
  std::string line;
  for (int no = 1; std::getline(in, line); ++no) {
    // On a blank line the search finds nothing and the erase empties the string. The second search
    // then also finds nothing, and adding 1 wraps its result to 0, which is a valid position in
    // the empty string.
    line.erase(0, line.find_first_not_of(" \t\r"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty() || line[0] == '#') continue;
    auto expanded = expandPattern(line);
    if (!expanded) {
      errors.push_back("assets/names.txt:" + std::to_string(no) + ": bad pattern \"" + line + "\"");
      // A bad pattern is noted and the rest of the list still read. The line number advances in
      // the loop header, so skipped lines count as well.
      continue;
    }
    for (const auto& name : *expanded) names.emplace(name, Use{"assets/names.txt:" + std::to_string(no)});
  }
  return names;
}

struct Size {
  long w = 0, h = 0;
};

// Returns nothing unless the file starts with the PNG signature and an IHDR chunk. That chunk
// comes first in a PNG, which puts the width at offset 16 and the height at 20.
std::optional<Size> pngSize(const fs::path& p) {
  std::string head = readFile(p).substr(0, 24);
  if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || head.compare(12, 4, "IHDR") != 0)
    return std::nullopt;
  auto be32 = [&](size_t at) {
    long v = 0;
    // The cast stops a byte of 0x80 or more from being sign-extended, which would spoil the higher
    // bytes.
    for (size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(head[at + k]);
    return v;
  };
  return Size{be32(16), be32(20)};
}

// The width and height of the root <svg> element's viewBox.
std::optional<std::pair<double, double>> svgViewBox(const std::string& svg) {
  static const std::regex root(R"(<svg\b[^>]*>)");
  static const std::regex viewBox(R"(\bviewBox\s*=\s*["']\s*([-+\d.eE]+)[\s,]+([-+\d.eE]+)[\s,]+([-+\d.eE]+)[\s,]+([-+\d.eE]+)\s*["'])");
  std::smatch tag, vb;
  if (!std::regex_search(svg, tag, root)) return std::nullopt;
  // The viewBox is looked for inside the first svg tag only, so one on an element further in is
  // not picked up. Groups 3 and 4 are the width and height; the first two are the origin.
  std::string t = tag.str();
  if (!std::regex_search(t, vb, viewBox)) return std::nullopt;
  return std::make_pair(std::stod(vb[3]), std::stod(vb[4]));
}

// ---------------------------------------------------------------------------
// The scanner and the pattern expander, on small fixtures.

TEST(AssetScanner, FindsWholeNamesOutsideComments) {
  const char* src = R"SRC(
    // auto a = "commented/out.png";
    /* "block/comment.png" */ auto b = "home.png";
    auto c = std::string("levels/level") + std::to_string(i) + ".png";
    auto d = "mp3/pop2.mp3"; auto e = "mp3/button1.wav";
    char q = '"'; auto f = "koala/koala.json"; auto g = "koala/images/x.json";
    int big = 1'000'000; auto h = "fredoka"; auto k = "a \"quoted\".png";
    printf("mp3/positive%d.mp3", n); auto url = "http://x.org/a.png?x";
    auto r = R"x(images/raw.png)x";
  )SRC";
  std::set<std::string> found;
  for (const auto& lit : stringLiterals(src))
    if (isAssetName(lit.text)) found.insert(lit.text);
  std::set<std::string> want = {"home.png",         "mp3/pop2.mp3", "mp3/button1.wav",
                                "koala/koala.json", "fredoka",      "images/raw.png"};
  EXPECT_EQ(found, want);
}

TEST(AssetScanner, ReportsTheLineOfEachLiteral) {
  auto lits = stringLiterals("a\n/* x\n y */ \"one.png\"\n\n  \"two.png\"");
  ASSERT_EQ(lits.size(), 2u);
  EXPECT_EQ(lits[0].line, 3);
  EXPECT_EQ(lits[1].line, 5);
}

TEST(NamePatterns, Expand) {
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"home.png", {"home.png"}},
      {"levels/level{1..3}.png", {"levels/level1.png", "levels/level2.png", "levels/level3.png"}},
      {"logoi/globo{01..02}.png", {"logoi/globo01.png", "logoi/globo02.png"}},
      {"p{9..10}.png", {"p9.png", "p10.png"}},
      {"{koala,zorro}/{koala,zorro}.json",
       {"koala/koala.json", "koala/zorro.json", "zorro/koala.json", "zorro/zorro.json"}},
      {"a{1..2}b{x,y}.png", {"a1bx.png", "a1by.png", "a2bx.png", "a2by.png"}},
  };
  for (const auto& c : cases) {
    auto got = expandPattern(c.pattern);
    ASSERT_TRUE(got) << c.pattern;
    EXPECT_EQ(*got, c.names) << c.pattern;
  }
}

TEST(NamePatterns, RejectMalformed) {
  for (const char* bad : {"a{1..3.png", "a}.png", "a{3..1}.png", "a{}.png", "a{x}.png", "a{x,}.png",
                          "a{{1..2}}.png", "a{1..99999}.png"})
    EXPECT_FALSE(expandPattern(bad)) << bad;
}

// ---------------------------------------------------------------------------
// The resolver.

TEST(AssetResolver, MapsLogicalNamesToBuiltFiles) {
  // Nothing has to exist under this root, as only the mapping is checked. Sounds of either
  // extension resolve to .ogg, and a bare font name to a .ttf under fonts.
  eng::setAssetRoot("/data/assets");
  struct Case {
    const char* logical;
    const char* built;
  } cases[] = {
      {"home.png", "/data/assets/home.png"},
      {"levels/level1.png", "/data/assets/levels/level1.png"},
      {"mp3/pop2.mp3", "/data/assets/mp3/pop2.ogg"},
      {"mp3/button1.wav", "/data/assets/mp3/button1.ogg"},
      {"fredoka", "/data/assets/fonts/fredoka.ttf"},
      {"bradbunr", "/data/assets/fonts/bradbunr.ttf"},
      {"koala/koala.json", "/data/assets/koala/koala.json"},
      {"./images/x.png", "/data/assets/images/x.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::resolveAsset(c.logical), fs::path(c.built)) << c.logical;
}

TEST(AssetResolver, RejectsNamesThatLeaveTheRoot) {
  eng::setAssetRoot(kAssets);
  for (const char* bad : {"", "/etc/passwd", "../CMakeCache.txt", "fonts/../../CMakeCache.txt", "a/..",
                          "..", "mp3\\..\\x.mp3", ".", "./."}) {
    EXPECT_TRUE(eng::resolveAsset(bad).empty()) << bad;
    EXPECT_FALSE(eng::assetExists(bad)) << bad;
  }
  // A name with a NUL inside would be cut short by any C API.
  EXPECT_TRUE(eng::resolveAsset(std::string_view("home.png\0/../x", 14)).empty());
}

TEST(AssetResolver, ExistsOnlyForFiles) {
  fs::path root = fs::temp_directory_path() / "cm_asset_resolver_test";
  // The directory name is fixed, so whatever an interrupted run left behind is removed before the
  // fixture is built.
  fs::remove_all(root);
  fs::create_directories(root / "mp3");
  fs::create_directories(root / "levels");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // resolver looks for it.
  std::ofstream(root / "mp3/pop.ogg") << "x";
  eng::setAssetRoot(root);
  EXPECT_TRUE(eng::assetExists("mp3/pop.mp3"));
  EXPECT_FALSE(eng::assetExists("mp3/pop2.mp3"));
  EXPECT_FALSE(eng::assetExists("levels"));
  fs::remove_all(root);
}

TEST(AssetResolver, DefaultRootComesFromTheEnvironment) {
  // Only the first call without setAssetRoot reads the default, so this runs
  // the check in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::setenv("CM_ASSETS", "/somewhere/built", 1);
  // The threadsafe style runs the test program again for the child, which starts with no root set
  // and inherits the variable. The child can report only through its exit code, 0 when the path
  // matches.
  EXPECT_EXIT(
      {
        std::exit(eng::resolveAsset("home.png") == fs::path("/somewhere/built/home.png") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ::unsetenv("CM_ASSETS");
}

// ---------------------------------------------------------------------------
// The inventory against the built assets.

TEST(AssetInventory, EveryNameTheCodeUsesIsBuilt) {
  // Earlier tests leave their own root behind, so the built one is set again before names are
  // looked up.
  eng::setAssetRoot(kAssets);
  std::vector<std::string> errors;
  auto names = referencedNames(errors);
  for (const auto& e : errors) ADD_FAILURE() << e;
  std::string missing;
  int count = 0;
  for (const auto& [name, use] : names) {
    if (!eng::assetExists(name)) {
      missing += "\n  " + name + "  (" + use.where + ") -> " + eng::resolveAsset(name).string();
      ++count;
    }
  }
  EXPECT_TRUE(missing.empty()) << count << " of " << names.size() << " asset names are not built:" << missing;
}

TEST(AssetInventory, EveryBuiltFileIsNonEmpty) {
  // This stops the test before the directory iterator, which would throw on a missing directory.
  ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets;
  std::string empty;
  for (const auto& e : fs::recursive_directory_iterator(kAssets))
    if (e.is_regular_file() && e.file_size() == 0) empty += "\n  " + e.path().string();
  EXPECT_TRUE(empty.empty()) << "empty built files:" << empty;
}

// Each picture in both densities: twice its viewBox at its name, and its
// viewBox under 1x/ (the same drawing, for screens of one pixel per unit).
TEST(AssetInventory, EveryPictureIsBuiltAtBothDensities) {
  fs::path art = kSource / "assets/art";
  ASSERT_TRUE(fs::is_directory(art));
  std::string wrong;
  int pictures = 0;
  for (const auto& e : fs::recursive_directory_iterator(art)) {
    if (!e.is_regular_file() || e.path().extension() != ".svg") continue;
    ++pictures;
    fs::path rel = fs::relative(e.path(), art);
    auto vb = svgViewBox(readFile(e.path()));
    if (!vb) {
      wrong += "\n  " + rel.generic_string() + ": no viewBox on the root <svg>";
      continue;
    }
    // The cast drops any fraction, so a width of 24.5 differs from 24 and is reported. The size
    // comparison below relies on whole numbers.
    if (vb->first != static_cast<long>(vb->first) || vb->second != static_cast<long>(vb->second)) {
      std::ostringstream s;
      s << "\n  " << rel.generic_string() << ": viewBox " << vb->first << " x " << vb->second << " not in whole units";
      wrong += s.str();
      continue;
    }
    for (int density : {2, 1}) {
      fs::path png = density == 2 ? kAssets / rel : kAssets / "1x" / rel;
      // The built picture keeps the drawing's relative path with only the extension changed.
      png.replace_extension(".png");
      auto size = pngSize(png);
      if (!size) {
        wrong += "\n  " + rel.generic_string() + ": " + png.string() + " is missing or not a PNG";
        continue;
      }
      // A viewBox of 100 x 60 must give 200 x 120 at the asset root and 100 x 60 under 1x.
      if (size->w != static_cast<long>(vb->first) * density || size->h != static_cast<long>(vb->second) * density) {
        std::ostringstream s;
        s << "\n  " << rel.generic_string() << " at " << density << "x: viewBox " << vb->first << " x " << vb->second
          << ", built " << size->w << " x " << size->h;
        wrong += s.str();
      }
    }
  }
  // Without a minimum count, a folder with no drawings in it would pass with nothing compared.
  EXPECT_GT(pictures, 100);
  EXPECT_TRUE(wrong.empty()) << "pictures not built at 2x and 1x of a whole-unit viewBox:" << wrong;
}

TEST(AssetInventory, FontsCarryTheirLicences) {
  for (const char* f : {"fonts/fredoka.ttf", "fonts/fredoka-copyright.txt", "fonts/fredoka-OFL.txt",
                        "fonts/bradbunr.ttf", "fonts/bradbunr-copyright.txt"}) {
    fs::path p = kAssets / f;
    ASSERT_TRUE(fs::is_regular_file(p)) << p;
    EXPECT_GT(fs::file_size(p), 1000u) << p;
  }
  EXPECT_NE(readFile(kAssets / "fonts/fredoka-OFL.txt").find("SIL OPEN FONT LICENSE"), std::string::npos);
  EXPECT_NE(readFile(kAssets / "fonts/bradbunr-copyright.txt").find("SIL OPEN FONT LICENSE"), std::string::npos);
  // TrueType files start with the sfnt version 0x00010000.
  EXPECT_EQ(readFile(kAssets / "fonts/fredoka.ttf").substr(0, 4), std::string("\0\1\0\0", 4));
  // The explicit length of 4 is needed because the bytes begin with a NUL, where a plain C string
  // would end.
  EXPECT_EQ(readFile(kAssets / "fonts/bradbunr.ttf").substr(0, 4), std::string("\0\1\0\0", 4));
}

}  // namespace
