#pragma once
// The command line of orvelline, in the style of image tools.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostlayer/PluginLoader.h"

namespace orvhost {

// Exit codes of the program.
constexpr int kExitSuccess = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 3;

struct CommandLine {
  std::string input;    // empty: the built-in sample scene
  bool sample = false;  // --sample: the sample scene asked for by name, OUTPUT may be replaced
  std::string output;   // required unless --about
  RunMode mode = RunMode::NoDialog;
  bool dialogDuringReplay = false;
  int depth = 0;  // 0: the file's natural depth
  bool bigDocument = false;
  bool about = false;
  bool quiet = false;
  bool verbose = false;   // -v: what the run understood and chose
  bool progress = false;  // a progress bar even when stderr is no terminal
  bool help = false;
  bool version = false;
  std::string plugin;
  std::string op;             // the tab to start with: Simplex, Receptor or Compressor; empty: the plug-in's choice
  bool autoLevels = false;    // --auto-levels: the plug-in's "Auto" before the render
  bool autoOperator = false;  // --auto: the operator's parameters chosen from the picture too
  std::uint64_t memoryBudget = 0;  // bytes; 0: $ORVELLINE_MEMORY_BUDGET or the default
  int bits = 0;                    // integer outputs: 8 or 16; 0: the format's default
  bool dither = true;              // when a deeper document is written with 8 bits
  bool cropToData = false;         // --crop-to-data: an OpenEXR data window without its display window
  std::string settings;            // the settings file this run reads and, on OK, writes; empty: the per-user one
  std::string outputProfile;       // --output-profile: a named space or an ICC file; empty: sRGB
  // A batch, -o FOLDER IN1 IN2 ...: every input with the same settings, each output named after its input.
  std::string outputFolder;         // empty: a run of one file
  std::vector<std::string> inputs;  // the batch's inputs, in the order given
  std::string suffix;               // --suffix: added to each input's name
  std::string batchFormat;          // --format: png, tif, jpg or exr; empty: png
  bool overwrite = false;           // --overwrite: replace outputs that exist
  std::string part;                 // --part: an OpenEXR part by name or number; empty: the first with colour
  std::string layer;                // --layer: an OpenEXR layer by name; empty: the unnamed or first RGB one
  std::vector<std::string> merge;   // --merge: the exposures of a bracket, merged into the picture tone-mapped
  std::string saveHdr;              // --save-hdr: the merged scene also as a float OpenEXR file
  std::string ev;                   // --ev: the brackets' stops by hand, "0,2,4"
};

/// Parses argv; on a usage error returns nothing and sets `error`.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error);

/// The output a batch writes for `input`: FOLDER/NAME{suffix}.{format}.
std::string BatchOutputFor(const CommandLine& line, const std::string& input);

std::string UsageText();
/// The output extensions, as the message about an unknown one names them.
std::string OutputExtensions();

}  // namespace orvhost
