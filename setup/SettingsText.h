// The settings file baze.ini: its path, its two lines, and what a save
// writes into it.
#pragma once

#include <optional>
#include <string>

#include "vcl/LineText.h"

namespace setup {

// Below the program folder.
inline constexpr const char* kSettingsFile = "TempLates\\config\\baze.ini";

// The database field's text with every ".gdb" removed, letters in any case,
// in one pass from the left (a ".gdb" that a removal brings together stays).
std::string DatabasePart(const std::string& base);

// Puts the server part S and the database part D into the buffer as the
// save does. fileLoaded: the buffer holds the existing file just loaded;
// then piece 0 becomes S, and piece 1 becomes D when the text holds a break
// (else D is appended). Otherwise the buffer is emptied and gets S and D as
// two new lines.
void PutSettingsLines(vcl::TLineBuffer& buffer, bool fileLoaded,
                      const std::string& serverPart, const std::string& databasePart);

// The bytes a save writes: for an existing file of the given bytes, or for
// no file (nullopt).
std::string SavedSettingsText(const std::optional<std::string>& fileBytes,
                              const std::string& serverPart, const std::string& databasePart);

}  // namespace setup
