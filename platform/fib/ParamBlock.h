// The database parameter block built from the connection's parameter lines.
#pragma once

#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace fib {

// Bytes that may hold a password: wiped when no longer needed.
class ParamBlock {
public:
    ParamBlock() = default;
    ParamBlock(const ParamBlock&) = delete;
    ParamBlock& operator=(const ParamBlock&) = delete;
    ~ParamBlock() { Wipe(); }

    const std::vector<char>& Bytes() const { return bytes_; }
    void Wipe();

    // isc_dpb_version1, then one item per line in line order; each item
    // holds the text after the line's first "=". Raises EFIBError on a line
    // it does not know or a value longer than an item can hold.
    void Build(const vcl::TStringList& lines);

private:
    std::vector<char> bytes_;
};

}  // namespace fib
