#pragma once
#include <string>

namespace kovra {

// Runs the login window modally; the program ends when it closes.
class CKovraApp {
 public:
  explicit CKovraApp(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}
  int InitInstance();

 private:
  std::string dataFolder_;
};

}  // namespace kovra
