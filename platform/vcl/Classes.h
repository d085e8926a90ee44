// The component model of the class library: ownership, names, properties
// set from a form description, and string lists. Portable.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// One property value as a form description writes it.
struct TDfmValue {
    enum Kind { Integer, String, Identifier, Set, StringList, Binary };
    Kind kind = Integer;
    long long integer = 0;
    std::string text;                 // String (UTF-8) or Identifier
    std::vector<std::string> items;   // Set members or StringList lines (UTF-8)
    std::vector<unsigned char> bytes; // Binary
};

// A published method of a form class, found by name when a form description
// binds an event to it. code holds the bound handler (a TNotifyEvent, or
// another event type of the toolkit); empty for a method that is no handler.
struct TMethod {
    std::string name;
    std::any code;
};

// The value of a form-description property, read as the toolkit's types;
// false when the value is of another kind.
namespace dfmvalue {
bool Int(const TDfmValue& v, int& out);
bool Bool(const TDfmValue& v, bool& out);
bool Text(const TDfmValue& v, std::string& out);
bool Ident(const TDfmValue& v, std::string& out);
}  // namespace dfmvalue

// A component owns the components created with it as owner and frees them,
// last created first, when it is destroyed.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int index) const { return components_[size_t(index)]; }
    TComponent* FindComponent(const std::string& name) const;

    // Sets one property read from a form description; false when the class
    // has no such property (the reader then fails).
    virtual bool SetProperty(const std::string& name, const TDfmValue& value);
    // Called once every component of the description has its properties,
    // so that references by name can be resolved.
    virtual void Loaded() {}
    // The component that holds this one in the form description (a
    // control's parent); the default keeps no such link.
    virtual bool SetParentComponent(TComponent* parent) { (void)parent; return parent == nullptr; }
    // Binds event property name to a handler; false when there is no such
    // event or the handler has the wrong type.
    virtual bool BindEvent(const std::string& name, const TMethod& method) {
        (void)name; (void)method;
        return false;
    }

    // Frees the owned components now, last created first. A class whose
    // components depend on its own members calls it in its destructor.
    void DestroyComponents();

    virtual const char* ClassName() const = 0;

private:
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
};

// Classes that a form description may name, by class name. Each package of
// components registers its own; the reader fails on a name not registered.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
void RegisterComponentClass(const std::string& className, TComponentFactory factory);
TComponent* CreateComponentByClassName(const std::string& className, TComponent* owner);  // nullptr when unknown

// A list of lines, kept in the order they were added.
class TStrings : public TObject {
public:
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Clear() = 0;
    virtual void Add(const std::string& s) = 0;
    std::string operator[](int index) const { return Get(index); }
};

class TStringList : public TStrings {
public:
    int Count() const override { return int(lines_.size()); }
    std::string Get(int index) const override { return lines_.at(size_t(index)); }
    void Clear() override { lines_.clear(); }
    void Add(const std::string& s) override { lines_.push_back(s); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

}  // namespace vcl
