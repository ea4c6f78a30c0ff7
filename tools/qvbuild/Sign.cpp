#include "Sign.h"

#include <cstdlib>
#include <filesystem>
#include <span>
#include <system_error>

#include "Files.h"
#include "PeResource.h"
#include "Program.h"

#ifdef _WIN32

// The password reaches osslsigncode through /dev/stdin, which Windows lacks,
// and the program is started the POSIX way: the Windows qvbuild refuses.
TSigner::TSigner(const TProject& P, const std::optional<TFileTime>&) : FWhere(P.Where("sign")) {
  throw EQvError(FWhere + ": the Windows qvbuild does not sign; build signed installers with the Linux qvbuild, " +
                 "or leave out [sign] and sign Setup.exe after the build");
}

std::string TSigner::Sign(const std::string&, const std::string&, const std::string&) const {
  throw EQvError(FWhere + ": the Windows qvbuild does not sign");
}

#else

namespace {

std::span<const uint8_t> Bytes(const std::string& Text) {
  return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

// What osslsigncode reads at most of a password.
constexpr size_t MaxPassword = 4095;

// A file named by the key, as a full path. EQvError when it does not exist.
std::string ExistingFile(const TProject& P, const std::string& Given, const std::string& Key) {
  const std::string Path = P.SourcePath(Given);
  std::error_code Error;
  if (!std::filesystem::is_regular_file(PathFromUtf8(Path), Error))
    throw EQvError(P.Where(Key) + ": " + Path + " does not exist");
  return Path;
}

// The first line osslsigncode wrote that says something.
std::string FirstLine(const std::string& Output) {
  for (size_t Pos = 0; Pos < Output.size();) {
    size_t End = Output.find('\n', Pos);
    if (End == std::string::npos) End = Output.size();
    std::string Line = Output.substr(Pos, End - Pos);
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ')) Line.pop_back();
    if (!Line.empty()) return Line;
    Pos = End + 1;
  }
  return "it says nothing";
}

}  // namespace

TSigner::TSigner(const TProject& P, const std::optional<TFileTime>& Epoch) : FWhere(P.Where("sign")) {
  const TSignSpec& S = P.Sign;
  if (!S.Pkcs12.empty()) {
    FOptions = {"-pkcs12", ExistingFile(P, S.Pkcs12, "sign.pkcs12")};
  } else {
    FOptions = {"-certs", ExistingFile(P, S.Certificate, "sign.certificate"), "-key",
                ExistingFile(P, S.Key, "sign.key")};
  }
  if (!S.PasswordFile.empty()) {
    FHasPassword = true;
    FOptions.insert(FOptions.end(), {"-readpass", ExistingFile(P, S.PasswordFile, "sign.password_file")});
  } else if (!S.PasswordEnv.empty()) {
    const char* Password = std::getenv(S.PasswordEnv.c_str());
    if (Password == nullptr)
      throw EQvError(P.Where("sign.password_env") + ": the environment variable " + S.PasswordEnv + " is not set");
    FPassword = Password;
    if (FPassword.size() > MaxPassword)
      throw EQvError(P.Where("sign.password_env") + ": the password in " + S.PasswordEnv + " is longer than the " +
                     std::to_string(MaxPassword) + " bytes osslsigncode reads");
    // An empty variable stands for a key without a password.
    FHasPassword = !FPassword.empty();
    if (FHasPassword) FOptions.insert(FOptions.end(), {"-readpass", "/dev/stdin"});
  }
  if (Epoch) {
    int64_t Seconds = 0, Nanoseconds = 0;
    FileTimeToUnix(*Epoch, Seconds, Nanoseconds);
    FOptions.insert(FOptions.end(), {"-time", std::to_string(Seconds)});
  }
  if (!S.Timestamp.empty()) FOptions.insert(FOptions.end(), {"-ts", S.Timestamp});
}

std::string TSigner::Sign(const std::string& Executable, const std::string& Name, const std::string& Folder) const {
  const std::string In = Folder + Name, Out = Folder + Name + ".signed";
  WriteWholeFile(In, Executable);
  std::vector<std::string> Arguments = {"osslsigncode", "sign"};
  Arguments.insert(Arguments.end(), FOptions.begin(), FOptions.end());
  Arguments.insert(Arguments.end(), {"-in", In, "-out", Out});
  const TProgramRun Run = RunProgram(Arguments, FPassword);
  if (!Run.Started)
    throw EQvError(FWhere + ": cannot run osslsigncode (" + Run.Why + "); install the Debian package osslsigncode");
  if (Run.Exit != 0)
    throw EQvError(FWhere + ": cannot sign " + Name + ": osslsigncode: " + FirstLine(Run.Output) +
                   (FHasPassword ? "" : " (if the key has a password, set sign.password_env or sign.password_file)"));
  const std::string Signed = ReadWholeFile(Out);
  // The data appended to the executable must stay where the installer
  // looks for it: before the certificate table, in its place.
  TPeExtent Extent;
  std::string Error;
  if (!PeGetExtent(Bytes(Signed), Signed.size(), Extent, Error) || Extent.CertificateSize == 0 ||
      Extent.CertificateOffset < Executable.size())
    throw EQvError(FWhere + ": osslsigncode did not put the signature at the end of " + Name);
  return Signed;
}

#endif
