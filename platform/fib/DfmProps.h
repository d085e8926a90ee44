// Reading typed values out of form-description properties.
#pragma once

#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace fib::dfm {

using vcl::dfmvalue::Bool;
using vcl::dfmvalue::Ident;
using vcl::dfmvalue::Int;
using vcl::dfmvalue::Text;

inline bool Lines(const vcl::TDfmValue& v, vcl::TStringList& out) {
    if (v.kind != vcl::TDfmValue::StringList) return false;
    out.Clear();
    for (const std::string& line : v.items) out.Add(line);
    return true;
}

// Non-visual components keep their place on the design surface as Left and
// Top; it means nothing at run time.
inline bool DesignInfo(const std::string& name, const vcl::TDfmValue& v) {
    return (name == "Left" || name == "Top") && v.kind == vcl::TDfmValue::Integer;
}

// A reference to another component of the same owner, by name.
template <class T>
T* Resolve(const vcl::TComponent& self, const std::string& name) {
    if (name.empty() || !self.Owner()) return nullptr;
    return dynamic_cast<T*>(self.Owner()->FindComponent(name));
}

}  // namespace fib::dfm
