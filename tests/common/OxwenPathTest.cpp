/*
 * Runs the conversions between absolute and relative paths over one table, in which each row holds
 * a function, its two arguments and the exact string it must return. A single loop calls the rows
 * through a shared function-pointer type, so a new case is just a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "Oxwen.h"

namespace {

using TConversion = std::string (*)(const std::string&, const std::string&);

// Function repeats the name of Convert as text, since a pointer cannot name itself in a failure
// message.
struct TPathCase {
  const char* Function;
  TConversion Convert;
  const char* Path;
  const char* Base;
  const char* Expected;
};

const TPathCase PathCases[] = {
    {"AbsToRelPath", AbsToRelPath, "C:\\A\\B\\x", "C:\\A\\B", "x\\"},
    {"AbsToRelPath", AbsToRelPath, "C:\\A\\x", "C:\\A\\B", "..\\x\\"},
    {"AbsToRelPath", AbsToRelPath, "C:\\A", "C:\\A", ""},
    {"AbsToRelPath", AbsToRelPath, "c:\\A\\x", "C:\\A", "x\\"},       // drive letters ignore case
    {"AbsToRelPath", AbsToRelPath, "C:\\a\\x", "C:\\A", "..\\a\\x\\"},  // the rest does not
    {"AbsToRelPath", AbsToRelPath, "D:\\x", "C:\\A", "D:\\x\\"},
    {"AbsToRelPath", AbsToRelPath, "C:\\", "C:\\A", "C:\\"},
    {"AbsToRelPath", AbsToRelPath, "C:\\AB\\x", "C:\\A", "..\\AB\\x\\"},  // only whole names are shared
    {"AbsToRelPath", AbsToRelPath, "\\\\srv\\share\\x", "C:\\A", "\\\\srv\\share\\x\\"},
    {"AbsToRelPath", AbsToRelPath, "C:\\A\\x", "A\\B", "C:\\A\\x\\"},
    {"RelToAbsPath", RelToAbsPath, "x", "C:\\A\\B", "C:\\A\\B\\x\\"},
    {"RelToAbsPath", RelToAbsPath, "..\\x", "C:\\A\\B", "C:\\A\\x\\"},
    {"RelToAbsPath", RelToAbsPath, "..\\..\\x", "C:\\A\\B", "C:\\x\\"},
    {"RelToAbsPath", RelToAbsPath, "..\\..\\..\\x", "C:\\A\\B", "..\\..\\..\\x\\"},
    {"RelToAbsPath", RelToAbsPath, "\\x", "C:\\A", "C:\\A\\x\\"},
    {"RelToAbsPath", RelToAbsPath, "D:\\x", "C:\\A", "D:\\x\\"},
    {"RelToAbsPath", RelToAbsPath, "", "C:\\A", "C:\\A\\"},
    {"RelToAbsPath", RelToAbsPath, "..", "C:\\A\\B", "C:\\A\\"},
    {"RelToAbsPath", RelToAbsPath, "x", "", "x\\"},
    {"RelToAbsPath", RelToAbsPath, "x\\y", "C:\\", "C:\\x\\y\\"},
    {"AbsToRelDir", AbsToRelDir, "C:\\A\\B\\x", "C:\\A\\B", "x"},
    {"AbsToRelDir", AbsToRelDir, "C:\\", "C:\\A", "C:\\"},
    {"RelToAbsDir", RelToAbsDir, "", "C:\\", "C:\\"},
    {"RelToAbsDir", RelToAbsDir, "..\\x", "C:\\A\\B", "C:\\A\\x"},
    {"AbsToRelPathName", AbsToRelPathName, "C:\\A\\B\\x.txt", "C:\\A", "B\\x.txt"},
    {"AbsToRelPathName", AbsToRelPathName, "C:\\A\\x.txt", "C:\\A", "x.txt"},
    {"AbsToRelPathName", AbsToRelPathName, "x.txt", "C:\\A", "x.txt"},
    {"RelToAbsPathName", RelToAbsPathName, "..\\x.txt", "C:\\A\\B", "C:\\A\\x.txt"},
    {"RelToAbsPathName", RelToAbsPathName, "x.txt", "C:\\A", "C:\\A\\x.txt"},
    // A Shift-JIS text decoded to UTF-8 keeps every backslash where it was.
    {"AbsToRelPath", AbsToRelPath, "C:\\表示\\ソフト", "C:\\表示", "ソフト\\"},
};

}  // namespace

TEST(OxwenPaths, ConversionsGiveTheListedResults) {
  for (const TPathCase& C : PathCases)
    EXPECT_EQ(C.Convert(C.Path, C.Base), C.Expected) << C.Function << "('" << C.Path << "', '" << C.Base << "')";
}
