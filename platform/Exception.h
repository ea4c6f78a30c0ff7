#pragma once
// The exception family every layer raises and catches. A message is UTF-8
// text meant for the user, so handlers can show it as it stands.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::string Message);
  const std::string& Message() const { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// Stream failures: a file that cannot be created or opened, and a read or
// write that moved fewer bytes than asked for.
class EStreamError : public Exception {
public:
  using Exception::Exception;
};

class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// Raised where a buffer the caller asked for cannot be had, so a failed
// allocation stays inside the family the handlers catch.
class EOutOfMemory : public Exception {
public:
  using Exception::Exception;
};
