/*
 * Keeps one process-wide message handler and passes texts to it, or to stderr while none is
 * installed.
 */
#include "config/message_sink.h"

#include <cstdio>

namespace kovra {
namespace {
MessageSink& Sink() {
  static MessageSink sink;
  return sink;
}
}  // namespace

void SetMessageSink(MessageSink sink) { Sink() = std::move(sink); }

void ShowMessage(const std::string& utf8Text) {
  if (Sink()) {
    Sink()(utf8Text);
  } else {
    std::fprintf(stderr, "%s\n", utf8Text.c_str());
  }
}

}  // namespace kovra
