#pragma once
// The application object: what the program shows the user outside its forms.

#include <functional>
#include <string>
#include <vector>

#include "Exception.h"

class TForm;

// Message box buttons and icons, or-ed together (the values Windows uses).
enum TMessageBoxFlags : unsigned {
  mbOk = 0x00,
  mbOkCancel = 0x01,
  mbYesNo = 0x04,
  mbIconError = 0x10,
  mbIconQuestion = 0x20,
  mbIconWarning = 0x30,
  mbIconInformation = 0x40,
};

// The button a message box was closed with.
enum TMessageBoxAnswer : int { idOk = 1, idCancel = 2, idYes = 6, idNo = 7 };

class TApplication {
public:
  std::string Title;
  // Set by a console program, which has no window to show a box over and
  // may run where nobody can press a button: MessageBox then writes
  // "Caption: Text" (the text alone under an empty caption) as one line on
  // stderr and answers idOk, the first button, without asking the system.
  // GUI programs leave it false.
  bool ConsoleProgram = false;
  // The code the program ends with: main returns it, and whoever learns
  // the outcome (a form, once its work has ended) sets it.
  int ExitCode = 0;

  // Shows a modal message box and returns the button pressed.
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags = mbOk);
  // Shows an exception's message, with the title as caption and an error icon.
  void ShowException(const Exception& E);
  // Call only inside a catch block: shows the exception being handled with
  // ShowException, one of another type with a general text (its own carries
  // nothing meant for the user). Every place that hands a window message, a
  // user action or the idle event to the program's handlers catches what
  // they raise and calls this, so the message loop goes on.
  void HandleException();

  // Forms and the message loop (defined with the forms, platform/Forms.cpp).

  // The first form made with CreateForm; closing it ends Run.
  TForm* MainForm = nullptr;
  // Runs each time the message queue has run empty. A handler that leaves
  // Done true lets the loop wait for the next message; false calls it again.
  std::function<void(bool& Done)> OnIdle;
  // Runs OnIdle once (the message loop's turn once the queue is empty) and
  // returns its Done (true without a handler). A handler that raises counts
  // as done, so it runs again only after the next message, not at once.
  bool Idle();

  // Makes a form of class T, stores it in Reference and runs its OnCreate.
  // The first form made is the main form. The application destroys its
  // forms when Run ends; a form destroyed before leaves the application.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(nullptr);
    AddForm(Reference);
  }
  // Shows the main form and runs the message loop until the application
  // ends, then destroys the forms.
  void Run();
  // Handles the messages waiting, then returns.
  void ProcessMessages();
  // Ends the message loop.
  void Terminate();
  bool Terminated() const { return FTerminated; }
  void FormDestroyed(TForm* Form);

private:
  void AddForm(TForm* Form);
  std::vector<TForm*> FForms;
  bool FTerminated = false;
};

extern TApplication* Application;
