#pragma once
// The few database operations that owe the user a message (a service
// connection that cannot be opened) show it through this sink. The user
// interface installs its message box; tests install a recorder.
#include <functional>
#include <string>

namespace kovra {

// Text in UTF-8.
using MessageSink = std::function<void(const std::string& utf8Text)>;

void SetMessageSink(MessageSink sink);
void ShowMessage(const std::string& utf8Text);

}  // namespace kovra
