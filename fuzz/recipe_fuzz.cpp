// Fuzzes the synthesizer's recipe reader and renderer: the bytes are a recipe
// file (comments allowed). A recipe is rendered to finite samples within full
// scale, or refused with an error; nothing else may escape.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "synth/render.h"

#define RCFUZZ_CHECK(cond, what)                              \
  do {                                                        \
    if (!(cond)) {                                            \
      std::fprintf(stderr, "invariant failed: %s\n", what);   \
      std::abort();                                           \
    }                                                         \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json recipe = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (recipe.is_discarded()) return 0;
  try {
    synth::Rendered r = synth::renderRecipe(recipe);
    for (float s : r.samples) RCFUZZ_CHECK(std::isfinite(s) && std::fabs(s) <= 1.0001f, "sample outside full scale");
    if (r.music) RCFUZZ_CHECK(r.loopSamples == r.samples.size(), "music is not one loop long");
  } catch (const std::runtime_error&) {
    // a refused recipe names its fault; that is the expected outcome
  } catch (const nlohmann::json::exception&) {
    RCFUZZ_CHECK(false, "a JSON type error escaped the recipe checks");
  }
  return 0;
}
