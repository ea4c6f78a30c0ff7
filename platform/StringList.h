#pragma once
// A list of text lines, as the install script is read.

#include <string>
#include <vector>

#include "Exception.h"

class TStream;

// An index outside the list.
class EStringListError : public Exception {
public:
  using Exception::Exception;
};

class TStringList {
public:
  int Count() const { return int(FStrings.size()); }
  // The line at Index; EStringListError outside 0 .. Count() - 1.
  const std::string& operator[](int Index) const;
  std::string& operator[](int Index);

  // Appends a line and returns its index.
  int Add(const std::string& Line);
  // Removes the line at Index; EStringListError outside the list.
  void Delete(int Index);
  void Clear() { FStrings.clear(); }

  // Replaces the list with the text from Stream's position to its end. A
  // line ends at CR, LF or a CR LF pair; a break at the very end starts no
  // further line. Bytes are kept as they are (no code-page conversion).
  void LoadFromStream(TStream& Stream);

private:
  void CheckIndex(int Index) const;

  std::vector<std::string> FStrings;
};
