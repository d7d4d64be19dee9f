#pragma once
// The per-user settings document: where it lives, how it is read and how it is
// written. The members themselves belong to the objects that own the settings.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/SettingsMembers.h"

namespace orv {

/// USERDATA/VENDOR/"orvelline 3.0.1.prefs", beside the toolkit's own preferences
/// for that vendor and application; the folder is created when missing.
std::string SettingsFilePath();

/// The file this run reads and writes: $ORVELLINE_SETTINGS when set (the host's
/// --settings), else SettingsFilePath().
std::string SettingsPath();

/// The document in the file, or nothing when it is missing, far too large or
/// does not parse.
std::optional<SettingsObject> ReadSettingsDocument(const std::string& path,
                                                   std::vector<std::string>* unreadableKeys = nullptr);
/// The same for a document in memory. Of repeated keys the first counts;
/// values nested deeper than any settings document are left out. What a hand
/// edit leaves costs only its value: a bare NaN or infinity reads as null,
/// bytes that are no UTF-8 as U+FFFD; the key paths ("a/b") of such values go
/// to `unreadableKeys`.
std::optional<SettingsObject> ParseSettingsDocument(const std::string& text,
                                                    std::vector<std::string>* unreadableKeys = nullptr);

/// Takes out of `document` each member whose type is not the type of the
/// same member in `reference` (the defaults as written): a real where a
/// real stands, an integer where an integer stands, an array of numbers, an
/// object. Members the reference lacks stay. Returns the key paths ("a/b")
/// taken out, so their defaults hold and the user can be told.
std::vector<std::string> DropMistypedMembers(SettingsObject& document, const SettingsObject& reference);

/// Who reads the settings: the dialog, whose OK saves good ones over a
/// broken file, or a run without it, which only reads.
enum class SettingsReader { Dialog, Run };

/// The document in the settings file SettingsPath(), or nothing when there
/// is none. A file that is there but cannot be read also gives nothing and sets
/// `unreadable`; without `unreadable` it is reported on stderr (UnreadableMessage
/// for `reader`). Each value that cannot be read is reported
/// (UnreadableValueMessage), and so is each member whose type is not that of
/// `reference` (DropMistypedMembers), when given. Messages begin with the
/// program's name.
std::optional<SettingsObject> ReadStoredSettings(SettingsReader reader = SettingsReader::Dialog,
                                                 bool* unreadable = nullptr, const SettingsObject* reference = nullptr);

/// What the user is told about a settings file that is there but cannot be
/// read: the defaults are used (and, for the dialog, what OK does with the file).
std::string UnreadableMessage(const std::string& path, SettingsReader reader = SettingsReader::Dialog);

/// What the user is told about one value of the settings file that cannot be read.
std::string UnreadableValueMessage(const std::string& path, const std::string& key);

/// Where saving keeps a copy of an unreadable settings file before replacing
/// it: "PATH.unreadable", or the first of "PATH.unreadable-2", "-3", … that is
/// free (no file, folder or link of that name).
std::string UnreadableCopyPath(const std::string& path);

/// Copies the file at `path` to the first free UnreadableCopyPath() name,
/// taking the name exclusively so that no earlier copy is ever written over.
/// On failure nothing is left behind, `why` says what went wrong and the
/// result is false; `copy` is the name tried either way.
bool KeepUnreadableCopy(const std::string& path, std::string& copy, std::string& why);

/// What the user is told when that copy cannot be made, and nothing is saved.
std::string KeepFailureMessage(const std::string& path, const std::string& copy, const std::string& why);

/// What the user is told when the settings file cannot be written.
std::string WriteFailureMessage(const std::string& path);

/// Writes the document to a temporary file in the same folder and renames it
/// over `path`; on failure the old file is untouched and the result is false.
bool WriteSettingsDocument(const std::string& path, const SettingsObject& document);

/// The formatted style: one member per line, four spaces per level, " : "
/// between key and value, reals with 16 significant digits and a decimal point
/// always present (1.0 is 1.000000000000000).
void WriteFormatted(std::ostream& out, const SettingsObject& value);

}  // namespace orv
