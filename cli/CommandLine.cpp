/*
 * Turns orvelline's arguments into a CommandLine and builds the help text. ParseCommandLine passes
 * each argument to TakeArgument, which files it as a positional name, a switch from kSwitches or a
 * valued option whose kValued lambda checks and stores it. CheckRun then settles the run mode and
 * whether the files make a merge, a batch or a single run, refusing combinations that do not fit.
 * --help and --version skip those checks. The help's lists of extensions and a batch's output
 * names are built from the format table and the parsed line.
 */
#include "cli/CommandLine.h"

#include <strings.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "cli/Translation.h"
#include "files/FileFormats.h"
#include "files/ImageFiles.h"
#include "host/Operators.h"

namespace orvhost {

namespace {

// Picks the formats the help lists as linear float outputs.
bool FloatFormat(const FileFormat& f) { return f.floatSamples; }
// Integer formats written with 8 bits by default; also the list that --bits defaults to 8 for.
bool EightBitFormat(const FileFormat& f) { return !f.floatSamples && f.defaultBits == 8; }
bool SixteenBitFormat(const FileFormat& f) { return !f.floatSamples && f.defaultBits == 16; }

}  // namespace

// Every format qualifies; the translated " or " joins only the last two extensions of the list.
std::string OutputExtensions() {
  // TRANSLATORS: joins the last two of a list of file name extensions: ".png .ppm or .jpg".
  return NamedExtensions([](const FileFormat&) { return true; }, _(" or "));
}

// stem() drops the folder and the last extension, so input a/photo.exr with --suffix _x and no
// --format gives FOLDER/photo_x.png.
std::string BatchOutputFor(const CommandLine& line, const std::string& input) {
  const std::string name = std::filesystem::path(input).stem().string() + line.suffix + "." +
                           (line.batchFormat.empty() ? "png" : line.batchFormat);
  return (std::filesystem::path(line.outputFolder) / name).string();
}

// Each _() block is one translatable paragraph; Formatted fills its %s slots with extension lists
// from the format table, so the help follows the formats actually built in.
std::string UsageText() {
  using orv::Formatted;
  // Each paragraph is one text for the translator; the lists of extensions come from the format table.
  std::string text =
      _("Usage: orvelline [OPTIONS] [INPUT] OUTPUT\n"
        "       orvelline [OPTIONS] -o FOLDER INPUT...\n"
        "       orvelline --dialog [OPTIONS] PICTURE\n"
        "       orvelline [OPTIONS] --merge IN1 IN2 ... -o OUTPUT [--save-hdr MERGED.exr]\n"
        "Tone-maps a high-dynamic-range image with the Orvelline filter plug-in.\n"
        "Without INPUT a built-in sample scene is used; a lone OUTPUT that already exists is\n"
        "refused (it is most likely a picture meant as INPUT) unless --sample is given; with\n"
        "--dialog it is opened in the dialog, and OK asks where to save the result.\n");
  // Blank lines between paragraphs are added outside the translated texts, so no translation has
  // to carry them.
  text += "\n";
  text +=
      _("Inputs:  OpenEXR, Radiance HDR, TIFF, PNG, JPEG, PNM and the other formats OpenImageIO\n"
        "         reads. Grey, palette and CMYK pictures are converted to RGB, CIELab ones refused.\n"
        "         The colour space an input declares (an embedded ICC profile, PNG's colour\n"
        "         chunks, OpenEXR's chromaticities) is converted to linear Rec.709 as it is read.\n"
        "         OpenEXR files are read in every layout: scanlines or tiles (of mip- and rip-\n"
        "         mapped files the full-resolution level), one part or several, RGB, Y or\n"
        "         luminance/chroma, half, float or uint samples, every compression. Of a\n"
        "         multi-part file the first part with colour is used, of a layered one the\n"
        "         unnamed layer's RGB (or Y), else the first layer with R, G and B (--part\n"
        "         and --layer choose; -v says which was taken). Alpha is carried to outputs\n"
        "         that hold it.\n");
  // The three %s slots take, in order, the float, the 8-bit and the 16-bit extension lists.
  text += Formatted(_("Outputs: chosen by OUTPUT's extension: %s (linear 32-bit float), %s\n"
                      "         (8 bits), %s (16 bits; --bits 8 or 16 chooses; an 8-bit document\n"
                      "         gives 8). A 32-bit document written to an integer format is encoded to\n"
                      "         sRGB; written with 8 bits, a 16- or 32-bit document is dithered. PNG, TIFF\n"
                      "         and JPEG outputs carry the ICC profile of their space, OpenEXR its chromaticities.\n"),
                    {NamedExtensions(FloatFormat), NamedExtensions(EightBitFormat), NamedExtensions(SixteenBitFormat)});
  text += "\n";
  // The single %s is the list of 8-bit formats, for the default of --bits.
  text += Formatted(_("Options:\n"
                      "  --no-dialog       run with the stored settings, as when the filter is repeated (default)\n"
                      "  --dialog          show the filter's dialog\n"
                      "  --replay          play the filter back as a recorded action (with --dialog: dialogs on)\n"
                      "  --depth 8|16|32   document depth (default: 32 for floating-point files, else the file's own)\n"
                      "  --operator NAME   the operator Simplex, Receptor or Compressor for this run, in place of\n"
                      "                    the stored one (the dialog opens on its tab); OK stores the choice\n"
                      "  --settings FILE   read the settings from FILE, and on OK write them there, in place of\n"
                      "                    the per-user file ~/.fltk/brannholt/orvelline 3.0.1.prefs; without\n"
                      "                    dialog FILE must exist and read as settings (apply one tuned set to a\n"
                      "                    batch of images); a picture, folder or device is refused\n"
                      "  --auto-levels     black point, white point and tone curve chosen from the picture (the\n"
                      "                    post-processing's \"Auto\") for a run without dialog; passed to the\n"
                      "                    plug-in as ORVELLINE_AUTO_LEVELS=1\n"
                      "  --auto            the operator's own parameters chosen from the picture as well (its noise\n"
                      "                    held down, its range fitted), then the levels as --auto-levels; for a\n"
                      "                    run without dialog; passed to the plug-in as ORVELLINE_AUTO=1\n"
                      "  --bits 8|16       bits per sample of an integer OUTPUT (default: 8 for %s, else 16)\n"
                      "  --no-dither       reduce to 8 bits by rounding, without the (fixed, repeatable) dither\n"
                      "  --output-profile srgb|adobergb|displayp3|rec2020|FILE.icc\n"
                      "                    the colour space OUTPUT is encoded in (default srgb), with its\n"
                      "                    transfer curve for integer outputs, linear for float ones\n"
                      "  --crop-to-data    of an OpenEXR file whose data window lies in a larger display window,\n"
                      "                    write the data window alone (by default the output has the display\n"
                      "                    window's size, transparent or black around the picture; an OpenEXR\n"
                      "                    output keeps both windows)\n"
                      "  --part NAME|N     of a multi-part OpenEXR INPUT, the part of that name, or number N\n"
                      "                    counted from 0 (default: the first part with colour)\n"
                      "  --layer NAME      of an OpenEXR INPUT with layered channel names (NAME.R, NAME.G,\n"
                      "                    NAME.B), that layer (default: the unnamed layer, else the first\n"
                      "                    with R, G and B); its R, G and B, or Y, and A are read\n"),
                    {NamedExtensions(EightBitFormat)});
  text +=
      _("  --sample          tone-map the built-in sample scene (OUTPUT may then be replaced)\n"
        "  --merge IN1 IN2 ... -o OUTPUT\n"
        "                    merge exposures of one scene (in any order) into one high-dynamic-range\n"
        "                    picture and tone-map it into OUTPUT, with every other option applying as\n"
        "                    to an INPUT: exposures from EXIF, else measured on the pictures; 8- and\n"
        "                    16-bit frames linearised by the camera's response recovered from the\n"
        "                    bracket (sRGB's with fewer than three frames), float frames as they are;\n"
        "                    hand-held frames aligned (shifts said with -v); clipped samples left out,\n"
        "                    and where something moved, the middle exposure's frame taken alone\n"
        "  --save-hdr MERGED.exr  with --merge: keep the merged picture too, as linear float OpenEXR\n"
        "  --ev STOPS        with --merge: the exposures by hand, one a frame in stops, e.g. 0,2,4\n"
        "  --big-document    hand the plug-in 32-bit coordinates\n"
        "  --about           show the plug-in's about window and exit\n"
        "  --plugin PATH     the plug-in library (default: $ORVELLINE_PLUGIN, or beside the program)\n"
        "  --memory-budget SIZE  the memory a run may take, e.g. 8G, 1.5G or 3000M (K, M, G, T are\n"
        "                    powers of 1024; a bare number is MiB; default: half the memory\n"
        "                    available, at least 1G, or $ORVELLINE_MEMORY_BUDGET); a picture\n"
        "                    whose estimated need is larger is refused before it is read\n"
        "  --progress        a progress bar on stderr even when it is no terminal\n");
  text +=
      _("  -o FOLDER         a batch: tone-map every INPUT with the same settings into FOLDER (an\n"
        "                    existing folder, or a name ending in / to create), each output named\n"
        "                    after its input; a file that fails is reported and the rest go on\n"
        "  --suffix TEXT     added to each input's name in a batch (photo.exr -> photo_TEXT.png\n"
        "                    with --suffix _TEXT)\n"
        "  --format png|tif|jpg|exr  the format of a batch's outputs (default png)\n"
        "  --overwrite       replace outputs of a batch that exist (by default they are skipped)\n"
        "  -q, --quiet       no progress bar\n"
        "  -v, --verbose     say what the run understood and chose (memory budget, ...)\n"
        "  -h, --help        show this help and exit\n"
        "  -V, --version     show the version and exit\n");
  text += "\n\n";
  // The closing notes and the exit statuses 0 to 3 are one paragraph for the translator.
  text +=
      _("With --merge, an OUTPUT or MERGED that is one of the exposures is refused before\n"
        "anything is read; the exposures are never written.\n"
        "\n"
        "OUTPUT is written under a temporary name beside it and renamed when complete; a\n"
        "replaced file keeps its permissions, a symbolic link keeps pointing at the new file,\n"
        "and a FIFO or character device is written directly once the picture is encoded.\n"
        "\n"
        "A batch says one line for each file and a summary: done, failed, skipped because\n"
        "the output exists; it ends at the first file on Ctrl-C, or when the settings\n"
        "cannot be read.\n"
        "\n"
        "Exit status: 0 success, 1 error (in a batch: a file failed or was skipped),\n"
        "2 usage error, 3 cancelled.\n");
  return text;
}

namespace {

// What the arguments say so far.
struct Parsing {
  // The options' values go straight into `line`; `files` keeps every positional argument in the
  // order given.
  CommandLine line;
  std::vector<std::string> files;
  // These three stay out of CommandLine so that CheckRun can refuse --dialog with --no-dialog and
  // derive the run mode from them.
  bool dialog = false, noDialog = false, replay = false;
  // Only marks a merge run; which files are exposures is decided after all arguments are read.
  bool merge = false;
};

// Options without a value: the switch each sets, and to what.
struct Switch {
  const char* shortName;  // null: none
  const char* name;
  // Returns a reference to the flag inside Parsing, so one table can reach both Parsing's own
  // flags and those in its CommandLine.
  bool& (*target)(Parsing&);
  // What the flag is set to; --no-dither is the one entry that writes false, clearing `dither`.
  bool value;
};
// Matched by whole text in this order; repeating a switch sets the same value again.
const Switch kSwitches[] = {
    {"-h", "--help", [](Parsing& p) -> bool& { return p.line.help; }, true},
    {"-V", "--version", [](Parsing& p) -> bool& { return p.line.version; }, true},
    {nullptr, "--dialog", [](Parsing& p) -> bool& { return p.dialog; }, true},
    {nullptr, "--no-dialog", [](Parsing& p) -> bool& { return p.noDialog; }, true},
    {nullptr, "--replay", [](Parsing& p) -> bool& { return p.replay; }, true},
    {nullptr, "--auto-levels", [](Parsing& p) -> bool& { return p.line.autoLevels; }, true},
    {nullptr, "--auto", [](Parsing& p) -> bool& { return p.line.autoOperator; }, true},
    {nullptr, "--no-dither", [](Parsing& p) -> bool& { return p.line.dither; }, false},
    {nullptr, "--crop-to-data", [](Parsing& p) -> bool& { return p.line.cropToData; }, true},
    {nullptr, "--sample", [](Parsing& p) -> bool& { return p.line.sample; }, true},
    {nullptr, "--big-document", [](Parsing& p) -> bool& { return p.line.bigDocument; }, true},
    {nullptr, "--about", [](Parsing& p) -> bool& { return p.line.about; }, true},
    {"-q", "--quiet", [](Parsing& p) -> bool& { return p.line.quiet; }, true},
    {"-v", "--verbose", [](Parsing& p) -> bool& { return p.line.verbose; }, true},
    {nullptr, "--progress", [](Parsing& p) -> bool& { return p.line.progress; }, true},
    {nullptr, "--overwrite", [](Parsing& p) -> bool& { return p.line.overwrite; }, true},
    {nullptr, "--merge", [](Parsing& p) -> bool& { return p.merge; }, true},
};

// Options with a value, given as the next argument or after '='. Each returns
// the usage error of a value it refuses, else an empty text.
struct Valued {
  const char* name;
  // Checks the value and stores it in the CommandLine; an empty return means accepted.
  std::string (*take)(CommandLine& line, const std::string& value);
};
const Valued kValued[] = {
    {"--depth",
     [](CommandLine& line, const std::string& value) -> std::string {
       // Only the exact texts are accepted, so "08" or " 16" is refused, which also keeps the stoi
       // below from failing.
       if (value != "8" && value != "16" && value != "32")
         return orv::Formatted(_("--depth must be 8, 16 or 32, not '%s'"), {value});
       line.depth = std::stoi(value);
       return {};
     }},
    {"--plugin",
     [](CommandLine& line, const std::string& value) -> std::string {
       // A bare name is a file in the current folder, as for any file argument.
       line.plugin = value.find('/') == std::string::npos && !value.empty() ? "./" + value : value;
       return {};
     }},
    {"--operator",
     [](CommandLine& line, const std::string& value) -> std::string {
       // Typed in any case, handed on under the name the plug-in knows.
       for (const char* name : orv::kOperatorNames)
         if (::strcasecmp(value.c_str(), name) == 0) {
           // Stores the plug-in's own spelling: "compressor" becomes "Compressor".
           line.op = name;
           return {};
         }
       return orv::Formatted(_("--operator must be Simplex, Receptor or Compressor, not '%s'"), {value});
     }},
    {"--memory-budget",
     [](CommandLine& line, const std::string& value) -> std::string {
       // ParseMemorySize's 0 is read as text that is no size.
       line.memoryBudget = ParseMemorySize(value);
       if (line.memoryBudget == 0)
         return orv::Formatted(_("--memory-budget takes a size such as 4G, 1.5G or 3000M (K, M, G, T: powers of "
                                 "1024; a bare number is MiB), not '%s'"),
                               {value});
       return {};
     }},
    {"--bits",
     [](CommandLine& line, const std::string& value) -> std::string {
       if (value != "8" && value != "16") return orv::Formatted(_("--bits must be 8 or 16, not '%s'"), {value});
       line.bits = std::stoi(value);
       return {};
     }},
    {"--output-profile",
     [](CommandLine& line, const std::string& value) -> std::string {
       if (value.empty()) return _("--output-profile needs srgb, adobergb, displayp3, rec2020 or an ICC file");
       line.outputProfile = value;
       return {};
     }},
    {"-o",
     [](CommandLine& line, const std::string& value) -> std::string {
       if (value.empty()) return _("-o needs a folder (with --merge, the OUTPUT)");
       line.outputFolder = value;
       return {};
     }},
    {"--suffix",
     [](CommandLine& line, const std::string& value) -> std::string {
       // BatchOutputFor puts the suffix into a file name inside the output folder; a '/' would
       // turn part of it into a folder.
       if (value.find('/') != std::string::npos) return _("--suffix is part of a file name and takes no '/'");
       line.suffix = value;
       return {};
     }},
    {"--format",
     [](CommandLine& line, const std::string& value) -> std::string {
       // The lowercase name is stored whatever case was typed ("PNG" becomes "png"), since
       // BatchOutputFor uses it as the extension.
       for (const char* format : {"png", "tif", "jpg", "exr"})
         if (::strcasecmp(value.c_str(), format) == 0) {
           line.batchFormat = format;
           return {};
         }
       return orv::Formatted(_("--format must be png, tif, jpg or exr, not '%s'"), {value});
     }},
    {"--part",
     [](CommandLine& line, const std::string& value) -> std::string {
       if (value.empty()) return _("--part needs a part's name or number");
       line.part = value;
       return {};
     }},
    {"--layer",
     [](CommandLine& line, const std::string& value) -> std::string {
       if (value.empty()) return _("--layer needs a layer's name");
       line.layer = value;
       return {};
     }},
    {"--settings",
     [](CommandLine& line, const std::string& value) -> std::string {
       if (value.empty()) return _("--settings needs a file name");
       line.settings = value;
       return {};
     }},
    {"--save-hdr",
     [](CommandLine& line, const std::string& value) -> std::string {
       // Only the last four characters are compared, lowercased, so "out.EXR" is accepted and any
       // name shorter than four characters is refused.
       const std::string ending = value.size() >= 4 ? Lower(value.substr(value.size() - 4)) : "";
       if (ending != ".exr")
         return orv::Formatted(_("--save-hdr writes an OpenEXR file: give a name ending in .exr, not '%s'"), {value});
       line.saveHdr = value;
       return {};
     }},
    {"--ev",
     [](CommandLine& line, const std::string& value) -> std::string {
       if (value.empty()) return _("--ev takes stops separated by commas, such as 0,2,4");
       line.ev = value;
       return {};
     }},
};

// Takes argv[i] (and the value after it); false with `error` set on a usage error.
bool TakeArgument(int argc, char** argv, int& i, bool& endOfOptions, Parsing& parsing, std::string& error) {
  const std::string arg = argv[i];
  // After "--", and for an empty argument, one not starting with '-' or a lone "-", the argument
  // is a file; empty names are refused later by the run checks.
  if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
    parsing.files.push_back(arg);
    return true;
  }
  // "--" itself is not kept; every argument after it is a file even if it starts with '-'.
  if (arg == "--") {
    endOfOptions = true;
    return true;
  }
  // A switch must match whole, so "--help=1" is no switch; it then falls to the valued options and
  // ends as an unknown option.
  for (const Switch& s : kSwitches)
    if (arg == s.name || (s.shortName && arg == s.shortName)) {
      s.target(parsing) = s.value;
      return true;
    }
  // "--depth=16" splits at the first '=', so a value may hold further '=' characters; "--depth="
  // gives an empty value, which each option judges.
  const bool inlineValue = arg.find('=') != std::string::npos;
  const std::string name = inlineValue ? arg.substr(0, arg.find('=')) : arg;
  for (const Valued& option : kValued) {
    if (name != option.name) continue;
    // Without '=', the next argument is the value whatever it looks like: "-o --sample" makes
    // "--sample" the folder.
    if (!inlineValue && i + 1 >= argc) {
      error = orv::Formatted(_("%s needs a value"), {name});
      return false;
    }
    // ++i consumes the value, so the caller's loop goes on after it.
    error = option.take(parsing.line, inlineValue ? arg.substr(arg.find('=') + 1) : argv[++i]);
    return error.empty();
  }
  // A name with '=' that matches no valued option is reported as typed, value included.
  error = orv::Formatted(_("unknown option '%s'"), {arg});
  return false;
}

// A batch: every file is an input.
std::string CheckBatch(Parsing& parsing) {
  // These refusals come before the file list is checked, so the message names the conflicting
  // option first.
  if (parsing.line.sample) return _("--sample takes no -o FOLDER: give only OUTPUT");
  if (parsing.dialog)
    return _("a batch (-o FOLDER) runs without dialog: tune the settings once with --dialog --settings FILE");
  if (parsing.files.empty()) return _("-o FOLDER needs at least one INPUT");
  for (const std::string& file : parsing.files)
    if (file.empty()) return _("INPUT is an empty name");
  // In a batch every positional argument is an input; the outputs are named later from each.
  parsing.line.inputs = parsing.files;
  return {};
}

// --merge IN1 IN2 ... -o OUTPUT: every file is an exposure, OUTPUT comes with -o.
std::string CheckMergeRun(Parsing& parsing) {
  CommandLine& line = parsing.line;
  // A merge's OUTPUT can only arrive through -o, since all positional arguments are exposures.
  if (line.outputFolder.empty()) return _("--merge needs its OUTPUT after -o: orvelline --merge IN1 IN2 ... -o OUTPUT");
  if (!line.suffix.empty() || !line.batchFormat.empty() || line.overwrite)
    return _("--suffix, --format and --overwrite name the outputs of a batch, not of --merge");
  if (line.sample) return _("--merge and --sample exclude each other");
  // With one file the message names it: "photo.jpg given".
  if (parsing.files.size() < 2)
    return parsing.files.empty() ? std::string(_("--merge needs two or more exposures of the scene, none given"))
                                 : orv::Formatted(_("--merge needs two or more exposures of the scene, only %s given"),
                                                  {parsing.files.front()});
  for (const std::string& file : parsing.files)
    if (file.empty()) return _("an exposure has an empty name");
  line.merge = parsing.files;
  // Moving the name out of outputFolder and clearing it keeps later code from treating the merge
  // as a batch.
  line.output = line.outputFolder;  // -o names the one OUTPUT of a merge
  line.outputFolder.clear();
  return {};
}

// The run the options and files ask for, once all are read; empty on a usage error.
std::string CheckRun(Parsing& parsing) {
  CommandLine& line = parsing.line;
  const std::vector<std::string>& files = parsing.files;
  if (parsing.dialog && parsing.noDialog) return _("--dialog and --no-dialog exclude each other");
  // --replay outranks --dialog: together they give Replay with its dialogs shown, per
  // dialogDuringReplay.
  line.mode = parsing.replay ? RunMode::Replay : parsing.dialog ? RunMode::Dialog : RunMode::NoDialog;
  line.dialogDuringReplay = parsing.replay && parsing.dialog;
  // --about ends the checks: with no files and no -o it returns an empty text, meaning no error.
  if (line.about) return files.empty() && line.outputFolder.empty() ? "" : _("--about takes no files");
  // A merge is checked before the batch case, since for it -o names the one OUTPUT and not a
  // folder.
  if (parsing.merge) return CheckMergeRun(parsing);
  if (!line.saveHdr.empty() || !line.ev.empty())
    return _("--save-hdr and --ev belong to --merge runs (orvelline --merge IN1 IN2 ... -o OUTPUT)");
  // Any other -o makes a batch, whatever number of files was given.
  if (!line.outputFolder.empty()) return CheckBatch(parsing);
  if (!line.suffix.empty() || !line.batchFormat.empty() || line.overwrite)
    return _("--suffix, --format and --overwrite name the outputs of a batch: use them with -o FOLDER");
  if (files.empty()) return _("no OUTPUT file given");
  if (files.size() > 2) return _("too many files: expected [INPUT] OUTPUT");
  if (line.sample && files.size() == 2) return _("--sample takes no INPUT: give only OUTPUT");
  // With two files an empty first one is reported as INPUT; one empty file alone, or an empty
  // second, as OUTPUT.
  for (const std::string& file : files)
    if (file.empty())
      return files.size() == 2 && file == files.front() ? _("INPUT is an empty name") : _("OUTPUT is an empty name");
  // The last file is always the OUTPUT; with one file there is no INPUT and the run falls back to
  // the sample scene.
  line.output = files.back();
  if (files.size() == 2) line.input = files.front();
  // --part and --layer choose within an input file, so a run on the sample scene refuses them.
  if (line.input.empty() && (!line.part.empty() || !line.layer.empty()))
    return _("--part and --layer choose within an OpenEXR INPUT; none is given");
  return {};
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error) {
  Parsing parsing;
  bool endOfOptions = false;
  // TakeArgument may advance i past an option's value, so each argument is read once.
  for (int i = 1; i < argc; ++i)
    if (!TakeArgument(argc, argv, i, endOfOptions, parsing, error)) return std::nullopt;
  // --help or --version returns the line unchecked, so "-h" works beside any other arguments once
  // all of them have parsed; an unknown option still fails first.
  if (parsing.line.help || parsing.line.version) return parsing.line;
  error = CheckRun(parsing);
  // The error text from CheckRun is left in `error` for the caller.
  if (!error.empty()) return std::nullopt;
  return parsing.line;
}

}  // namespace orvhost
