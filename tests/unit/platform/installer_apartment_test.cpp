// The shell opens an installer through COM (file associations, the elevation prompt), and the
// update service starts the installer from a runtime worker where nothing has initialised COM.
// This program's own import of ShellExecuteW is pointed at a stand-in that records the apartment
// of the thread calling it, so no installer runs.
#ifdef _WIN32

#include "platform/installer.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <thread>

namespace quenlor::platform {
namespace {

struct ApartmentSeen {
  bool called = false;
  HRESULT status = E_FAIL;
  APTTYPE type = APTTYPE_CURRENT;
};
ApartmentSeen seen_by_shell;

HINSTANCE WINAPI recording_shell_execute(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) {
  APTTYPEQUALIFIER qualifier{};
  seen_by_shell.called = true;
  seen_by_shell.status = CoGetApartmentType(&seen_by_shell.type, &qualifier);
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));  // above 32: started
}

// The slot of this program's import address table that holds `target`, or null.
void** import_slot_of(const void* target) {
  auto* const base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    for (auto* slot = reinterpret_cast<void**>(base + module->FirstThunk); *slot != nullptr; ++slot) {
      if (*slot == target) return slot;
    }
  }
  return nullptr;
}

// Holds ShellExecuteW's import slot pointed at the recording stand-in for one test.
class ShellApartment : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_execute_ = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"shell32.dll"), "ShellExecuteW"));
    ASSERT_NE(shell_execute_, nullptr);
    slot_ = import_slot_of(shell_execute_);
    ASSERT_NE(slot_, nullptr) << "this program does not import ShellExecuteW";
    point_slot_at(reinterpret_cast<void*>(&recording_shell_execute));
    seen_by_shell = {};
  }
  void TearDown() override {
    if (slot_ != nullptr) point_slot_at(shell_execute_);
  }

 private:
  void point_slot_at(void* function) {
    DWORD protection = 0;
    ASSERT_TRUE(VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection));
    *slot_ = function;
    VirtualProtect(slot_, sizeof *slot_, protection, &protection);
  }

  void* shell_execute_ = nullptr;
  void** slot_ = nullptr;
};

// The first thread of a process to enter one is the main single-threaded apartment.
bool single_threaded(APTTYPE type) { return type == APTTYPE_STA || type == APTTYPE_MAINSTA; }

// What a thread's COM looks like after start_installer returned on it.
struct AfterReturn {
  bool started = false;
  HRESULT status = E_FAIL;
  APTTYPE type = APTTYPE_CURRENT;
};

AfterReturn start_on_worker(bool worker_already_single_threaded) {
  AfterReturn after;
  std::thread worker([&] {
    if (worker_already_single_threaded) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    after.started = start_installer(L"C:\\setup.exe", "/S").ok();
    APTTYPEQUALIFIER qualifier{};
    after.status = CoGetApartmentType(&after.type, &qualifier);
    if (worker_already_single_threaded) CoUninitialize();
  });
  worker.join();
  return after;
}

TEST_F(ShellApartment, AWorkerWithoutComCallsTheShellInASingleThreadedApartmentAndEndsWithoutCom) {
  const AfterReturn after = start_on_worker(false);
  EXPECT_TRUE(after.started);
  ASSERT_TRUE(seen_by_shell.called);
  ASSERT_EQ(seen_by_shell.status, S_OK) << "no COM on the thread that called the shell";
  EXPECT_TRUE(single_threaded(seen_by_shell.type)) << seen_by_shell.type;
  EXPECT_EQ(after.status, CO_E_NOTINITIALIZED) << "COM was left initialised on the worker";
}

TEST_F(ShellApartment, AWorkerThatHasItsOwnApartmentKeepsIt) {
  const AfterReturn after = start_on_worker(true);
  EXPECT_TRUE(after.started);
  ASSERT_TRUE(seen_by_shell.called);
  EXPECT_EQ(seen_by_shell.status, S_OK);
  EXPECT_TRUE(single_threaded(seen_by_shell.type)) << seen_by_shell.type;
  ASSERT_EQ(after.status, S_OK) << "the worker's own COM was uninitialised";
  EXPECT_TRUE(single_threaded(after.type)) << after.type;
}

}  // namespace
}  // namespace quenlor::platform

#endif
