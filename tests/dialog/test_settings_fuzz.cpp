// The settings loader against mangled documents: a seeded mutation loop over
// real documents, every result parsed and applied to a run context, now and
// then rendered. Nothing may crash, hang or trip a sanitizer.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DialogSession.h"
#include "dialog/StoredSettings.h"
#include "host/LinkedPlugin.h"

namespace {

// Formats a document into a string to serve as a seed text for mutation.
std::string Text(const orv::SettingsObject& document) {
  std::ostringstream out;
  orv::WriteFormatted(out, document);
  return out.str();
}

// Pieces a hand-edited or damaged file might hold.
const char* const kTokens[] = {"1e308",
                               "-1e308",
                               "NaN",
                               "-0.0",
                               "1e-320",
                               "99999999999999999999",
                               "-5",
                               "0",
                               "1",
                               "2147483648",
                               "\"\"",
                               "null",
                               "true",
                               "[",
                               "]",
                               "{",
                               "}",
                               ",",
                               ":",
                               "\"Curve\"",
                               "\"Active\"",
                               "\"Receptor\"",
                               "\"load\"",
                               "\"scale\"",
                               "\"Orvelline\"",
                               "[0.5]",
                               "[0.0, 1e308, 1.0, -1e308]",
                               "\"\\u0000\"",
                               "\"\\ud800\""};

// Values in place of a number keep the document readable and reach the readers.
const char* const kValues[] = {"1e308",
                               "-1e308",
                               "-0.0",
                               "1e-320",
                               "99999999999999999999",
                               "-5",
                               "0",
                               "1",
                               "2147483648",
                               "-2147483649",
                               "\"\"",
                               "null",
                               "true",
                               "{}",
                               "[]",
                               "[0.5]",
                               "[0.0, 1e308, 1.0, -1e308]",
                               "[1, 0, 0, 1, 0.5, 0.5]",
                               "\"Receptor\""};

// Nested(3) gives "[[[0]]]". Depths of up to 5000 brackets put very deep nesting in place of a
// number.
std::string Nested(int depth) { return std::string(depth, '[') + "0" + std::string(depth, ']'); }

// Applies one to four random edits to the text. Each edit picks a position from 0 to the text's
// length inclusive and one of eight choices. Choices 4 to 7 all fall to the default case, so about
// half the edits replace a number.
std::string Mutate(std::string text, std::mt19937& random) {
  // pick(n) is uniform over 0 … n-1. It returns 0 for n == 0, so an empty text never builds a
  // distribution whose upper bound lies below its lower.
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const int steps = 1 + static_cast<int>(pick(4));
  for (int s = 0; s < steps; ++s) {
    const size_t at = pick(text.size() + 1);
    switch (pick(8)) {
      case 0:  // a byte changed
        // Any of the 256 byte values can appear, including NUL and bytes that are not valid UTF-8.
        if (!text.empty()) text[pick(text.size())] = static_cast<char>(pick(256));
        break;
      case 1:  // a token put in
        text.insert(at, kTokens[pick(std::size(kTokens))]);
        break;
      case 2:  // a span cut out
        // at is never past the end, and erase clamps the count, so a cut near the end removes only
        // what remains.
        text.erase(at, pick(64));
        break;
      case 3: {  // a span repeated
        // The length is clamped to what lies after at, so the copied span never runs past the end
        // of the text.
        const size_t length = std::min(pick(256), text.size() - std::min(at, text.size()));
        text.insert(at, text.substr(at, length));
        break;
      }
      default: {  // a number replaced by another value, now and then a deeply nested one
        const size_t digit = text.find_first_of("0123456789", at);
        if (digit == std::string::npos) break;
        // The number's extent takes in digits, dots, 'e' and signs, so "1.000000000000000e+20" is
        // replaced whole. With nothing after it, the replacement runs to the end of the text.
        const size_t end = text.find_first_not_of("0123456789.e+-", digit);
        const std::string value =
            pick(20) == 0 ? Nested(1 + static_cast<int>(pick(5000))) : std::string(kValues[pick(std::size(kValues))]);
        text.replace(digit, end == std::string::npos ? std::string::npos : end - digit, value);
      }
    }
  }
  return text;
}

class SettingsFuzz : public orv::test::DialogSession {};

// The seeds alternate round by round. One is the current settings. The other has another active
// operator, a changed frequency curve and panorama on. The fixed seed 14 makes the 2000 rounds
// repeat exactly.
TEST_F(SettingsFuzz, MangledDocumentsNeitherCrashNorHang) {
  Open(PatternDocument(24, 16, 32));
  std::vector<std::string> seeds = {Text(orv::CollectSettings(*context))};
  orv::SettingsObject changed = orv::CollectSettings(*context);
  changed["Orvelline"]["Active"] = "Receptor";
  changed["Orvelline"]["Compressor"]["ToneMapping"]["ContrastFrequencyCurve"] = {0.0, 0.3, 0.5, 0.9, 1.0, 0.1};
  changed["360 Pano"] = 1;
  seeds.push_back(Text(changed));

  std::mt19937 random(14);
  int parsed = 0;
  constexpr int kRounds = 2000;
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = Mutate(seeds[round % seeds.size()], random);
    const auto document = orv::ParseSettingsDocument(text);
    if (!document) continue;
    ++parsed;
    // Each round resets to defaults before applying, so values from one round never carry into the
    // next. ready is cleared around the two calls and set again before any rendering.
    context->ready = 0;
    context->ApplyDefaults();
    orv::ApplySettings(*context, *document);
    context->ready = 1;
    // Now and then all the way to the picture.
    if (round % 100 == 0) {
      orv::ChoosePreviewRegion(*context);
      orv::ReadSource(*context);
      orv::RecomputeAll(*context);
    }
  }
  std::printf("%d of %d mangled documents parsed and were applied\n", parsed, kRounds);
  // More than 400 of the 2000 documents must parse, so most of the loop exercises ApplySettings
  // and not only the parser's rejections.
  EXPECT_GT(parsed, kRounds / 5) << "the mutations should leave many documents readable";
}

}  // namespace
