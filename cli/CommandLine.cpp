#include "cli/CommandLine.h"

#include <cstring>
#include <vector>

#include "files/ImageFiles.h"
#include "host/Operators.h"

namespace orvhost {

std::string UsageText() {
  return "Usage: orvelline [OPTIONS] [INPUT] OUTPUT\n"
         "Tone-maps a high-dynamic-range image with the Orvelline filter plug-in.\n"
         "Without INPUT a built-in sample scene is used; a lone OUTPUT that already exists is\n"
         "refused (it is most likely a picture meant as INPUT) unless --sample is given.\n"
         "\n"
         "Inputs:  OpenEXR, Radiance HDR, TIFF, PNG, JPEG, PNM and the other formats OpenImageIO\n"
         "         reads. Grey, palette and CMYK pictures are converted to RGB, CIELab ones refused.\n"
         "         Of a layered OpenEXR file the default layer's RGB (or Y) is used, else the\n"
         "         first layer with R, G and B. Alpha is carried to outputs that hold it.\n"
         "Outputs: chosen by OUTPUT's extension: .exr .hdr (linear 32-bit float), .png .jpg\n"
         "         (8 bits), .tif .ppm .pnm (16 bits; --bits 8 or 16 chooses; an 8-bit document\n"
         "         gives 8). A 32-bit document written to an integer format is encoded to\n"
         "         sRGB; written with 8 bits, a 16- or 32-bit document is dithered.\n"
         "\n"
         "Options:\n"
         "  --no-dialog       run with the stored settings, as when the filter is repeated (default)\n"
         "  --dialog          show the filter's dialog\n"
         "  --replay          play the filter back as a recorded action (with --dialog: dialogs on)\n"
         "  --depth 8|16|32   document depth (default: 32 for floating-point files, else the file's own)\n"
         "  --operator NAME   the operator Simplex, Receptor or Compressor for this run, in place of\n"
         "                    the stored one (the dialog opens on its tab); OK stores the choice\n"
         "  --settings FILE   read the settings from FILE, and on OK write them there, in place of\n"
         "                    the per-user file ~/.fltk/brannholt/orvelline 3.0.1.prefs; without\n"
         "                    dialog FILE must exist (apply one tuned set to a batch of images)\n"
         "  --auto-levels     black point, white point and tone curve chosen from the picture (the\n"
         "                    post-processing's \"Auto\") for a run without dialog; passed to the\n"
         "                    plug-in as ORVELLINE_AUTO_LEVELS=1\n"
         "  --bits 8|16       bits per sample of an integer OUTPUT (default: 8 for .png .jpg, else 16)\n"
         "  --no-dither       reduce to 8 bits by rounding, without the (fixed, repeatable) dither\n"
         "  --sample          tone-map the built-in sample scene (OUTPUT may then be replaced)\n"
         "  --big-document    hand the plug-in 32-bit coordinates\n"
         "  --about           show the plug-in's about window and exit\n"
         "  --plugin PATH     the plug-in library (default: $ORVELLINE_PLUGIN, or beside the program)\n"
         "  --memory-budget SIZE  largest decoded picture accepted, e.g. 8G or 3000M (default 2G,\n"
         "                    or $ORVELLINE_MEMORY_BUDGET): width x height x channels x 4 bytes\n"
         "  --progress        a progress bar on stderr even when it is no terminal\n"
         "  -q, --quiet       no progress bar\n"
         "  -h, --help        show this help and exit\n"
         "  -V, --version     show the version and exit\n"
         "\n"
         "\n"
         "OUTPUT is written under a temporary name beside it and renamed when complete; a\n"
         "replaced file keeps its permissions, a symbolic link keeps pointing at the new file,\n"
         "and a FIFO or character device is written directly once the picture is encoded.\n"
         "\n"
         "Exit status: 0 success, 1 error, 2 usage error, 3 cancelled.\n";
}

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error) {
  CommandLine line;
  std::vector<std::string> files;
  bool dialog = false, noDialog = false, replay = false, endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      endOfOptions = true;
    } else if (arg == "-h" || arg == "--help") {
      line.help = true;
    } else if (arg == "-V" || arg == "--version") {
      line.version = true;
    } else if (arg == "--dialog") {
      dialog = true;
    } else if (arg == "--no-dialog") {
      noDialog = true;
    } else if (arg == "--replay") {
      replay = true;
    } else if (arg == "--auto-levels") {
      line.autoLevels = true;
    } else if (arg == "--no-dither") {
      line.dither = false;
    } else if (arg == "--sample") {
      line.sample = true;
    } else if (arg == "--big-document") {
      line.bigDocument = true;
    } else if (arg == "--about") {
      line.about = true;
    } else if (arg == "-q" || arg == "--quiet") {
      line.quiet = true;
    } else if (arg == "--progress") {
      line.progress = true;
    } else if (arg == "--depth" || arg.rfind("--depth=", 0) == 0 || arg == "--plugin" ||
               arg.rfind("--plugin=", 0) == 0 || arg == "--operator" || arg.rfind("--operator=", 0) == 0 ||
               arg == "--memory-budget" || arg.rfind("--memory-budget=", 0) == 0 || arg == "--bits" ||
               arg.rfind("--bits=", 0) == 0 || arg == "--settings" || arg.rfind("--settings=", 0) == 0) {
      const bool inlineValue = arg.find('=') != std::string::npos;
      const std::string name = inlineValue ? arg.substr(0, arg.find('=')) : arg;
      if (!inlineValue && i + 1 >= argc) {
        error = name + " needs a value";
        return std::nullopt;
      }
      const std::string value = inlineValue ? arg.substr(arg.find('=') + 1) : argv[++i];
      if (name == "--plugin") {
        // A bare name is a file in the current folder, as for any file argument.
        line.plugin = value.find('/') == std::string::npos && !value.empty() ? "./" + value : value;
      } else if (name == "--bits") {
        if (value != "8" && value != "16") {
          error = "--bits must be 8 or 16, not '" + value + "'";
          return std::nullopt;
        }
        line.bits = std::stoi(value);
      } else if (name == "--memory-budget") {
        line.memoryBudget = ParseMemorySize(value);
        if (line.memoryBudget == 0) {
          error = "--memory-budget takes a size such as 4G or 3000M, not '" + value + "'";
          return std::nullopt;
        }
      } else if (name == "--settings") {
        if (value.empty()) {
          error = "--settings needs a file name";
          return std::nullopt;
        }
        line.settings = value;
      } else if (name == "--operator") {
        if (orv::OperatorIndex(value) < 0) {
          error = "--operator must be Simplex, Receptor or Compressor, not '" + value + "'";
          return std::nullopt;
        }
        line.op = value;
      } else if (value == "8" || value == "16" || value == "32") {
        line.depth = std::stoi(value);
      } else {
        error = "--depth must be 8, 16 or 32, not '" + value + "'";
        return std::nullopt;
      }
    } else {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    }
  }
  if (line.help || line.version) return line;
  if (dialog && noDialog) {
    error = "--dialog and --no-dialog exclude each other";
    return std::nullopt;
  }
  line.mode = replay ? RunMode::Replay : dialog ? RunMode::Dialog : RunMode::NoDialog;
  line.dialogDuringReplay = replay && dialog;
  if (line.about) {
    if (!files.empty()) {
      error = "--about takes no files";
      return std::nullopt;
    }
    return line;
  }
  if (files.empty()) {
    error = "no OUTPUT file given";
    return std::nullopt;
  }
  if (files.size() > 2) {
    error = "too many files: expected [INPUT] OUTPUT";
    return std::nullopt;
  }
  if (line.sample && files.size() == 2) {
    error = "--sample takes no INPUT: give only OUTPUT";
    return std::nullopt;
  }
  for (const std::string& file : files)
    if (file.empty()) {
      error = files.size() == 2 && file == files.front() ? "INPUT is an empty name" : "OUTPUT is an empty name";
      return std::nullopt;
    }
  line.output = files.back();
  if (files.size() == 2) line.input = files.front();
  return line;
}

}  // namespace orvhost
