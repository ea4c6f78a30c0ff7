/*
 * Shows messages and the exceptions being handled to the user, as a system box or, in a console
 * program, as one line on stderr.
 */
#include "Application.h"

#include <algorithm>
#include <cstdio>

#include "os/Dialogs.h"

namespace {
TApplication TheApplication;

const char* const UnexpectedErrorText = "予期しないエラーが発生しました。";
}  // namespace

TApplication* Application = &TheApplication;

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  if (!ConsoleProgram) return os::ShowMessageBox(Text, Caption, Flags);
  // Line breaks of a box text would split the one line a tool's caller reads.
  std::string Line = Caption.empty() ? Text : Caption + ": " + Text;
  // "a\r\nb" comes out as "a b", with one space, not two.
  Line.erase(std::remove(Line.begin(), Line.end(), '\r'), Line.end());
  std::replace(Line.begin(), Line.end(), '\n', ' ');
  std::fprintf(stderr, "%s\n", Line.c_str());
  std::fflush(stderr);
  return idOk;
}

void TApplication::ShowException(const Exception& E) {
  MessageBox(E.Message(), Title, mbOk | mbIconError);
}

void TApplication::HandleException() {
  try {
    // Rethrown so the clauses below can sort it by type; with no exception in flight this ends the
    // program.
    throw;
  } catch (const Exception& E) {
    ShowException(E);
  } catch (...) {
    ShowException(Exception(UnexpectedErrorText));
  }
}
