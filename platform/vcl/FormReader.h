// The reader of text form descriptions. Portable.
//
//   object F_Main: TF_Main          the root: the object being loaded
//     Caption = 'Text'#13#10'more'  strings: quoted UTF-8, #n code points
//     Font.Style = [fsBold]         sets; identifiers; integers
//     Lines.Strings = ('a' 'b')     string lists; Glyph.Data = {hex}
//     OnClose = FormClose           events: a published method by name
//     object Ed_Name: TEdit ... end children: created by class name
//   end
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace vcl {

// What the root's class publishes: its fields, which the reader fills with
// the components of the same name, and its methods, to which it binds events.
struct TPublishedField {
    std::string name;
    // Stores the component in the field; false when it has the wrong class.
    std::function<bool(TComponent* component)> assign;
};

struct TPublishedClass {
    std::vector<TPublishedField> fields;
    std::vector<TMethod> methods;
    const TMethod* FindMethod(const std::string& name) const;
};

// Reads the description into root: its properties, then every child object,
// created by class name with root as owner and the enclosing object as its
// parent component. Calls Loaded on every component read, root last.
// Raises EReadError for a syntax error, a class not registered, a property
// the component does not have, a handler the root does not publish, or a
// component name used twice; what was created until then stays owned by root.
void ReadComponent(const std::string& text, TComponent& root, const TPublishedClass& published);

}  // namespace vcl
