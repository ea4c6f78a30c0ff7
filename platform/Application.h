#pragma once
// The application object: what the program shows the user outside its forms.

#include <string>

#include "platform/Exception.h"

// Message box buttons and icons, or-ed together (the values Windows uses).
enum TMessageBoxFlags : unsigned {
  mbOk = 0x00,
  mbOkCancel = 0x01,
  mbIconError = 0x10,
  mbIconQuestion = 0x20,
  mbIconWarning = 0x30,
  mbIconInformation = 0x40,
};

// The button a message box was closed with.
enum TMessageBoxAnswer : int { idOk = 1, idCancel = 2 };

class TApplication {
public:
  std::string Title;

  // Shows a modal message box and returns the button pressed.
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags = mbOk);
  // Shows an exception's message, with the title as caption and an error icon.
  void ShowException(const Exception& E);
};

extern TApplication* Application;
