// The Windows services file and the port line the set-up adds to it.
#pragma once

#include <optional>
#include <string>

#include "vcl/LineText.h"

namespace setup {

// The services path below the Windows folder, joined as it stands.
inline constexpr const char* kServicesBelowWindows = "\\system32\\drivers\\etc\\services";
std::string ServicesPath(const std::string& windowsFolder);

inline constexpr const char* kServicesMarker = "gds_db";
// 70 characters: "gds_db", 11 blanks, "3050/tcp", 27 blanks,
// "#Interbase Server" and a CR.
extern const std::string kPortLine;

// The marker anywhere in the text, bytes compared (letter case counts).
bool HoldsServicesMarker(const std::string& text);

// After the buffer has loaded the services file: appends the port line when
// the marker is missing. True when it did (the file is then to be written).
bool AddPortLine(vcl::TLineBuffer& buffer);

// The bytes the update writes for a services file of the given bytes, or
// nullopt when it writes nothing.
std::optional<std::string> UpdatedServicesText(const std::string& fileBytes);

}  // namespace setup
