// Holds a file as Windows holds a running program's: open, with others allowed to read it but
// not to write or delete it. For the installer's test of replacing a program that is still
// running: hold_file <file> <marker> <release> writes the marker once the file is held, and
// lets the file go once the release file exists.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  HANDLE held =
      CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  HANDLE marker = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(marker);
  while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES)
    Sleep(100);
  CloseHandle(held);
  return 0;
}
