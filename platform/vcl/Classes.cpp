/*
 * Keeps the ownership tree of components and the table of factories that creates them by class
 * name. A component joins its owner's list on construction and leaves it on destruction, so either
 * side may be destroyed first. Owned components must come from new, because the owner deletes
 * them.
 */
#include "vcl/Classes.h"

#include <algorithm>
#include <map>

namespace vcl {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents() {
    // Each child is taken off the list and loses its owner before the delete, so its destructor
    // does not search this list. The list is read afresh each round, as a destructor may remove
    // siblings too.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // Searches direct children only, with case significant; the first created wins among equal
    // names.
    for (TComponent* c : components_)
        if (c->name_ == name) return c;
    return nullptr;
}

namespace {
std::map<std::string, TComponentFactory>& Registry() {
    // Built on first use, so registering works even during static initialisation.
    static std::map<std::string, TComponentFactory> registry;
    return registry;
}
}  // namespace

void RegisterComponentClass(const std::string& className, TComponentFactory factory) {
    Registry()[className] = std::move(factory);
}

TComponent* CreateComponentByClassName(const std::string& className, TComponent* owner) {
    auto it = Registry().find(className);
    return it == Registry().end() ? nullptr : it->second(owner);
}

namespace dfmvalue {
bool Int(const TDfmValue& v, int& out) {
    if (v.kind != TDfmValue::Integer) return false;
    out = int(v.integer);
    return true;
}
bool Bool(const TDfmValue& v, bool& out) {
    if (v.kind != TDfmValue::Identifier) return false;
    if (v.text == "True") out = true;
    else if (v.text == "False") out = false;
    else return false;
    return true;
}
bool Text(const TDfmValue& v, std::string& out) {
    if (v.kind != TDfmValue::String) return false;
    out = v.text;
    return true;
}
bool Ident(const TDfmValue& v, std::string& out) {
    if (v.kind != TDfmValue::Identifier) return false;
    out = v.text;
    return true;
}
}  // namespace dfmvalue

bool TComponent::SetProperty(const std::string& name, const TDfmValue& value) {
    if (name == "Name" && value.kind == TDfmValue::String) {
        name_ = value.text;
        return true;
    }
    return false;
}

}  // namespace vcl
