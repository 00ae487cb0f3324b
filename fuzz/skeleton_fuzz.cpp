// Fuzzes the skeleton loader: the bytes are a character file. Any input is
// either turned into skeleton data whose every reference is in range, or
// refused with a SkeletonError naming the file; nothing else may escape.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/skeleton/skeleton_data.h"

#define SKFUZZ_CHECK(cond, what)                              \
  do {                                                        \
    if (!(cond)) {                                            \
      std::fprintf(stderr, "invariant failed: %s\n", what);   \
      std::abort();                                           \
    }                                                         \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto sk = eng::parseSkeletonData(text, "fuzz/fuzz.json", 0.5f);
    SKFUZZ_CHECK(sk != nullptr, "parse gave no data and no error");
    for (const auto& b : sk->bones)
      SKFUZZ_CHECK(b.parent >= -1 && b.parent < static_cast<int>(sk->bones.size()), "bone parent out of range");
  } catch (const eng::SkeletonError& e) {
    SKFUZZ_CHECK(std::string_view(e.what()).find("fuzz/fuzz.json") != std::string_view::npos,
                 "error does not name the file");
  }
  return 0;
}
