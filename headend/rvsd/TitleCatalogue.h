// What a path of an open command names: a live channel, or an on-demand file in the root folder.
#pragma once

#include <map>
#include <string>

namespace kelvo::rvsd {

struct Title {
  std::string file;
  bool live = false;
};

class TitleCatalogue {
 public:
  TitleCatalogue(std::string root, std::map<std::string, std::string> live);

  // A name that cannot leave the root folder: letters, digits, '_', '-', '.', not starting with '.'.
  static bool isValidName(const std::string& name);
  // "/NAME" to a title; false for any other path or a name with no file.
  bool find(const std::string& path, Title& title) const;

 private:
  std::string root_;
  std::map<std::string, std::string> live_;
};

}  // namespace kelvo::rvsd
