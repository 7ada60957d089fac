#pragma once
// The few plain operations that owe the user a message (a service
// connection that cannot be opened, a font that cannot be made) show it
// through this sink. The user interface installs its message box; tests
// install a recorder. It sits in config, the lowest layer, so that db and
// config both reach it.
#include <functional>
#include <string>

namespace kovra {

// Text in UTF-8.
using MessageSink = std::function<void(const std::string& utf8Text)>;

void SetMessageSink(MessageSink sink);
void ShowMessage(const std::string& utf8Text);

}  // namespace kovra
