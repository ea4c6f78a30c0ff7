#include "platform/Application.h"

#include "platform/os/Dialogs.h"

namespace {
TApplication TheApplication;
}

TApplication* Application = &TheApplication;

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  return os::ShowMessageBox(Text, Caption, Flags);
}

void TApplication::ShowException(const Exception& E) {
  MessageBox(E.Message(), Title, mbOk | mbIconError);
}
