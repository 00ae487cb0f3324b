#pragma once
// Console logging. Every line is printed to stdout and also kept in memory
// so that tests can check the diagnostic lines the app writes.
#include <string>
#include <vector>
#include <sstream>

namespace eng {

void logLine(const std::string& line);
const std::vector<std::string>& logLines();
void clearLog();
// Keep at most this many lines in memory (older ones are dropped).
void setLogCapacity(size_t n);
// Silence the console (lines are still kept in memory).
void setLogQuiet(bool quiet);

// log("ANCHO=", 960) concatenates its arguments with operator<<.
template <class... A>
void log(const A&... a) {
  std::ostringstream s;
  (s << ... << a);
  logLine(s.str());
}

}  // namespace eng
