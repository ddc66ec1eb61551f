#pragma once
// Components with owners: an owner frees what it owns, newest first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  std::intptr_t Tag = 0;

  int ComponentCount() const { return static_cast<int>(owned_.size()); }
  TComponent* Component(int i) const { return owned_.at(static_cast<std::size_t>(i)); }
  // Direct children only, as the class library does.
  TComponent* FindComponent(const std::string& name) const;
  // Any depth of ownership.
  TComponent* FindDeep(const std::string& name) const;

  // Frees the owned components now, newest first.
  void DestroyComponents();

 private:
  void Insert(TComponent* c) { owned_.push_back(c); }
  void Remove(TComponent* c);

  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> owned_;
};

}  // namespace plat
