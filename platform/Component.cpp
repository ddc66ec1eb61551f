/*
 * Gives each component an optional owner that frees it: construction appends the component to its
 * owner's list, and destruction first frees everything it owns, newest first, then takes the
 * component out of its owner's list.
 */
#include "platform/Component.h"

#include <algorithm>

namespace plat {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->Insert(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
  while (!owned_.empty()) {
    TComponent* last = owned_.back();
    owned_.pop_back();
    last->owner_ = nullptr;  // already out of our list
    delete last;
  }
}

void TComponent::Remove(TComponent* c) {
  // Searches from the back and erases only the last match; a pointer that is not in the list is
  // ignored.
  auto it = std::find(owned_.rbegin(), owned_.rend(), c);
  if (it != owned_.rend()) owned_.erase(std::next(it).base());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : owned_)
    if (c->name_ == name) return c;
  return nullptr;
}

TComponent* TComponent::FindDeep(const std::string& name) const {
  if (TComponent* c = FindComponent(name)) return c;
  for (TComponent* c : owned_)
    if (TComponent* d = c->FindDeep(name)) return d;
  return nullptr;
}

}  // namespace plat
