/*
 * Builds a small tree of components whose destructors log an id, then checks the owner's count and
 * the order of destruction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Component.h"

namespace {

class TProbe : public TComponent {
public:
  TProbe(TComponent* AOwner, std::vector<int>& Log, int Id) : TComponent(AOwner), FLog(Log), FId(Id) {}
  ~TProbe() override { FLog.push_back(FId); }

private:
  std::vector<int>& FLog;
  int FId;
};

}  // namespace

TEST(Component, OwnerDestroysWhatItOwns) {
  std::vector<int> Destroyed;
  auto* Root = new TProbe(nullptr, Destroyed, 0);
  auto* A = new TProbe(Root, Destroyed, 1);
  new TProbe(A, Destroyed, 2);
  auto* B = new TProbe(Root, Destroyed, 3);
  EXPECT_EQ(Root->ComponentCount(), 2);
  EXPECT_EQ(A->Owner(), Root);

  // A component freed early leaves its owner's list.
  delete B;
  EXPECT_EQ(Root->ComponentCount(), 1);
  delete Root;
  // B was deleted by hand (3). Root's destructor body logs 0 before its base class destructor
  // frees A, whose body logs 1 before child 2 goes.
  EXPECT_EQ(Destroyed, (std::vector<int>{3, 0, 1, 2}));
}
