// Reading typed values out of form-description properties.
#pragma once

#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace fib::dfm {

inline bool Int(const vcl::TDfmValue& v, int& out) {
    if (v.kind != vcl::TDfmValue::Integer) return false;
    out = int(v.integer);
    return true;
}

inline bool Bool(const vcl::TDfmValue& v, bool& out) {
    if (v.kind != vcl::TDfmValue::Identifier) return false;
    if (v.text == "True") out = true;
    else if (v.text == "False") out = false;
    else return false;
    return true;
}

inline bool Text(const vcl::TDfmValue& v, std::string& out) {
    if (v.kind != vcl::TDfmValue::String) return false;
    out = v.text;
    return true;
}

inline bool Ident(const vcl::TDfmValue& v, std::string& out) {
    if (v.kind != vcl::TDfmValue::Identifier) return false;
    out = v.text;
    return true;
}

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
