#include "core/com_apartment.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// What a shell call on this thread would find: its apartment, or none.
HRESULT ApartmentOfThisThread(APTTYPE* type) {
  APTTYPEQUALIFIER qualifier;
  return CoGetApartmentType(type, &qualifier);
}

TEST(ComApartment, InterfaceThreadIsSingleThreadedWhileItLives) {
  // On a thread of its own, so the test runner's thread state cannot help.
  std::thread thread([] {
    APTTYPE type;
    EXPECT_EQ(ApartmentOfThisThread(&type), CO_E_NOTINITIALIZED);
    {
      const ComApartment com;
      EXPECT_EQ(com.result, S_OK);
      ASSERT_EQ(ApartmentOfThisThread(&type), S_OK);
      EXPECT_TRUE(type == APTTYPE_STA || type == APTTYPE_MAINSTA) << type;
      const ComApartment again;  // a second entry is counted, not refused
      EXPECT_EQ(again.result, S_FALSE);
    }
    EXPECT_EQ(ApartmentOfThisThread(&type), CO_E_NOTINITIALIZED);
  });
  thread.join();
}

}  // namespace
