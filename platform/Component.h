#pragma once
// The base of non-visual components. A component created with an owner is
// destroyed with it, so an owned component must be made with new.

#include <cstddef>
#include <vector>

class TComponent {
public:
  explicit TComponent(TComponent* AOwner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return int(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents[size_t(Index)]; }

private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};
