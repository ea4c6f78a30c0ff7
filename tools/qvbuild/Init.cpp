/*
 * Holds the starter project as one TOML text and hands out a reference to it. The tables a project
 * needs first are live, while optional ones such as signing stand commented out with sample
 * values. The entries refer to each other, so a change to one path must be followed through the
 * rest of the text.
 */
#include "Init.h"

// The string is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::string& ExampleProject() {
  // The raw literal keeps backslashes and quotes as typed and ends only at the closing parenthesis
  // followed by the toml delimiter, a sequence the text must not contain. Windows paths stand in
  // single quotes because TOML takes a backslash in double quotes as an escape. The shortcut
  // target and the run program both name the App.exe that the first files table installs, so
  // rename all three together. A commented key belongs to the table header above it: uncommenting
  // a key of the sign table without its header would put it into the run table.
  static const std::string Text = R"toml(# A qvbuild project: `qvbuild build Project.toml -o out` writes the installer.
# Paths of files are relative to this file. Paths on the user's machine use
# "\" or "/" and may begin with one macro: <INSTALLDIR> (the folder the user
# chose), <PROGRAMFILES>, <PROGRAMS>, <DESKTOP>, <STARTMENU>, <STARTUP>,
# <MYDOCUMENT>, <APPDATA>, <LOCAL_APPDATA>, <COMMON_PROGRAMS> ... (see
# docs/qvbuild.md). Texts may be Japanese: they are written in Shift-JIS.

[product]
id = "EXAMPLE_APP"              # the uninstall entry's name; one installer per id runs at a time
name = "サンプル"               # window caption, welcome page, list of installed programs
version = "1.0"                 # MAJOR.MINOR
publisher = "サンプル工房"
registry_key = 'Sample\App'     # HKLM\SOFTWARE\<this> gets "InstallDir"; "" for none

[install]
folder = '<PROGRAMFILES>Sample\App'  # the default install folder
# folders = ['<INSTALLDIR>Save']     # empty folders to create as well
layout = "sfx"                  # "sfx": one Setup.exe; "disks": disk1/Setup.exe + Data1.pak, disk2/Data2.pak ...
# disk_size = 1457664           # bytes per disk, with layout = "disks"
method = "brenvik"              # "store", "quorrel", "brenvik" or "auto" (the smallest of the three per file)

[wizard]
# readme = "Readme.txt"         # UTF-8 or Shift-JIS; shown before the licence
# license = "License.txt"       # the user must agree before installing
# picture = "Picture.jpg"       # BMP or baseline JPEG; scaled to 160 x 320
wrap = true                     # wrap long lines of the texts to the viewer's width

# One table per file, folder or glob ("*", "?", "**" for any folders).
[[files]]
source = "bin/App.exe"
destination = '<INSTALLDIR>'    # a folder ("\" at the end, or a bare macro) or the file's own path

[[files]]
source = "data"                 # a folder: everything in it, keeping its folders
destination = '<INSTALLDIR>Data\'
method = "auto"

# Up to eight shortcuts; each target must be a file installed above.
[[shortcuts]]
link = '<PROGRAMS>サンプル\サンプル'    # ".lnk" is added
target = '<INSTALLDIR>App.exe'

# Up to four string values. root: "application" (HKLM\SOFTWARE\<registry_key>\<key>),
# "HKLM", "HKCU" or "HKCR" (then key is the whole path).
[registry]
root = "application"
key = "Settings"

[[registry.values]]
name = "DataFolder"
data = '<INSTALLDIR>Data\'
expand = true                   # the installer replaces the leading macro

# The program offered at the end; it must be a file installed above.
[run]
program = '<INSTALLDIR>App.exe'
confirm = true                  # a check box, initially on, decides; false: always started
caption = "サンプルを起動する"

# Sign Setup.exe and Uninst.exe with osslsigncode; the password is never written here.
# [sign]
# pkcs12 = "keys/Publisher.p12"   # or: certificate = "cert.pem" and key = "key.pem"
# password_env = "QV_SIGN_PASSWORD"  # or: password_file = "keys/password.txt"
# timestamp = "http://timestamp.example.com/"  # needs the network

# [build]
# setup = "Setup.exe"           # the plain installer; default: beside qvbuild
# uninstaller = "Uninst.exe"    # default: beside qvbuild
)toml";
  return Text;
}
