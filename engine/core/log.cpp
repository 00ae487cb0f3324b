/*
 * Prints lines unless quiet and keeps them in a vector that sheds its older half when full.
 */
#include "engine/core/log.h"
#include <cstdio>
#include <deque>

namespace eng {
namespace {
std::vector<std::string> g_lines;
size_t g_cap = 20000;
bool g_quiet = false;
}  // namespace

void logLine(const std::string& line) {
  if (!g_quiet) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  if (g_lines.size() >= g_cap) g_lines.erase(g_lines.begin(), g_lines.begin() + g_lines.size() / 2);
  g_lines.push_back(line);
}
const std::vector<std::string>& logLines() { return g_lines; }
void clearLog() { g_lines.clear(); }
// With a cap of 1, half of one line rounds down to zero and nothing would be dropped.
void setLogCapacity(size_t n) { g_cap = n < 2 ? 2 : n; }
void setLogQuiet(bool q) { g_quiet = q; }
}  // namespace eng
