#include "platform/handles.h"

#include <unknwn.h>

#include <gtest/gtest.h>

namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(UniqueHandle, ClosesTheKernelHandleOnce) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  {
    UniqueHandle owner(event);
    UniqueHandle moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_TRUE(IsOpen(event));
  }
  EXPECT_FALSE(IsOpen(event));

  HANDLE kept = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  {
    UniqueHandle owner(kept);
    EXPECT_EQ(owner.release(), kept);
  }
  EXPECT_TRUE(IsOpen(kept));
  CloseHandle(kept);
}

TEST(UniqueHandle, FailedCreateFileIsNotValid) {
  UniqueHandle file(
      CreateFileA("C:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(file);
  UniqueFindHandle find;
  EXPECT_FALSE(find);
}

// Counts references so that ComPtr's bookkeeping can be seen.
struct CountingUnknown : IUnknown {
  ULONG references = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

TEST(ComPtr, ReleasesItsReferenceOnResetPutAndDestruction) {
  CountingUnknown first, second;
  {
    ComPtr<IUnknown> pointer(&first);
    ComPtr<IUnknown> moved(std::move(pointer));
    EXPECT_EQ(first.references, 1u);
    IUnknown** slot = moved.put();
    EXPECT_EQ(first.references, 0u);
    *slot = &second;
    EXPECT_EQ(moved.get(), &second);
  }
  EXPECT_EQ(second.references, 0u);
}

TEST(ScopedSelectObject, PutsThePreviousObjectBack) {
  UniqueDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(RGB(253, 173, 0)));
  const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_BRUSH);
  {
    ScopedSelectObject select(dc.get(), brush.get());
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), brush.get());
    EXPECT_EQ(select.previous(), original);
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), original);
}

}  // namespace
