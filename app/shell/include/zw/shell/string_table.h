#pragma once
// The program's own texts by number. A translation file ("strings.txt" in the
// program folder, lines "number=text", "\n" for a line break) replaces any of them.
#include <filesystem>
#include <map>
#include <string>

namespace zw::shell {

class StringTable {
  public:
    StringTable();
    // Lines that are not "number=text" are ignored; false when the file is missing.
    bool loadTranslation(const std::filesystem::path& file);
    // The text, or "#<number>" for a number without one so a gap shows.
    std::string text(int number) const;
    // printf-free substitution of the first "%s" or "%d".
    std::string format(int number, const std::string& value) const;

  private:
    std::map<int, std::string> texts_;
};

const StringTable& strings();
StringTable& mutableStrings();

}  // namespace zw::shell
