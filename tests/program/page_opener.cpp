// A handler for .html files that the tests register in their Wine prefix: it opens
// nothing, and appends the path it was given as one line to the file its command names.
//
// Usage: page_opener.exe OPENED_LIST PAGE

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::FILE* list = std::fopen(argv[1], "ab");
  if (list == nullptr) return 1;
  std::fprintf(list, "%s\n", argv[2]);
  return std::fclose(list) == 0 ? 0 : 1;
}
