#pragma once
// Settings fixed when the app is built. The store links themselves are in
// app/store_links.h.
//
// The parental gate: before a button opens a store page, a grown-up must tap
// three numbers that are written out in words. Children's store categories
// require such a gate in front of every link that leaves the app. It is on
// unless the app is built with -DCM_PARENTAL_GATE=0; then the store buttons
// open their pages at once.
#ifndef CM_PARENTAL_GATE
#define CM_PARENTAL_GATE 1
#endif

namespace cm {

inline constexpr bool kParentalGateBuilt = CM_PARENTAL_GATE != 0;

struct BuildSettings {
  bool parentalGate = kParentalGateBuilt;
};

// The build's settings, read when they are needed (tests may change them).
inline BuildSettings& buildSettings() {
  static BuildSettings s;
  return s;
}

}  // namespace cm
