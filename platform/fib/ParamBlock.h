// The database parameter block built from the connection's parameter lines.
#pragma once

#include <vector>

#include "vcl/Classes.h"

namespace fib {

// isc_dpb_version1, then one item per line in line order; each item holds
// the text after the line's first "=". Raises EFIBError on a line it does
// not know or a value longer than an item can hold; the error's text never
// holds a line's value.
std::vector<char> BuildParamBlock(const vcl::TStringList& lines);

}  // namespace fib
