#!/usr/bin/env python3
"""Writes what each installer builder reads for one payload: a qvbuild
project, an NSIS script and a WiX source for wixl.

    describe.py qvbuild METHOD PAYLOAD OUT.toml
    describe.py nsis COMPRESSOR PAYLOAD SETUP.exe OUT.nsi
    describe.py wix PAYLOAD OUT.wxs      (wixl runs in the folder of OUT.wxs)

Every installer puts the payload's files, and only them (ours adds its
uninstaller), below C:\\Bench; the benchmark passes the folder on the
command line too. NSIS compresses each file on its own, as our packs do.
"""
import os
import sys
import uuid
from xml.sax.saxutils import quoteattr

FOLDER = "C:\\Bench"


def files_of(payload):
    """Paths relative to payload, with "/" between folders, in byte order."""
    found = []
    for dirpath, _, filenames in os.walk(payload):
        for name in filenames:
            found.append(os.path.relpath(os.path.join(dirpath, name), payload).replace(os.sep, "/"))
    return sorted(found)


def qvbuild(method, payload, out):
    with open(out, "w", encoding="utf-8") as f:
        f.write('[product]\nid = "BENCH"\nname = "Bench"\n\n')
        f.write('[install]\nfolder = %s\nmethod = "%s"\n\n' % (quoteattr(FOLDER).replace('"', "'"), method))
        f.write('[[files]]\nsource = %s\n' % quoteattr(os.path.abspath(payload)).replace('"', "'"))


def nsis(compressor, payload, setup, out):
    with open(out, "w", encoding="utf-8") as f:
        f.write("Target amd64-unicode\n")  # Wine here runs 64-bit programs only
        f.write("SetCompress off\n" if compressor == "none" else "SetCompressor %s\n" % compressor)
        f.write('Name "Bench"\nOutFile "%s"\nInstallDir "%s"\n' % (setup, FOLDER))
        f.write("RequestExecutionLevel admin\nSilentInstall normal\n")
        f.write('Section\n  SetOutPath "$INSTDIR"\n  File /r "%s/*"\nSectionEnd\n' % os.path.abspath(payload))


def wix(payload, out):
    # One component per file, each with a GUID made from its path, so the
    # same payload gives the same package.
    tree = {}
    for path in files_of(payload):
        node = tree
        for part in path.split("/")[:-1]:
            node = node.setdefault(part + "/", {})
        node[path] = None
    ids = []

    def emit(node, indent, lines):
        for key in sorted(node):
            if key.endswith("/"):
                ident = "d%d" % len(ids)
                ids.append(None)
                lines.append('%s<Directory Id="%s" Name=%s>' % (indent, ident, quoteattr(key[:-1])))
                emit(node[key], indent + "  ", lines)
                lines.append("%s</Directory>" % indent)
            else:
                number = len(ids)
                ids.append(key)
                guid = uuid.uuid5(uuid.NAMESPACE_URL, "bench:" + key)
                source = quoteattr(os.path.join(source_dir, key))
                lines.append('%s<Component Id="c%d" Guid="%s">' % (indent, number, str(guid).upper()))
                lines.append('%s  <File Id="f%d" Name=%s Source=%s KeyPath="yes"/>'
                             % (indent, number, quoteattr(key.split("/")[-1]), source))
                lines.append("%s</Component>" % indent)

    # wixl takes sources relative to the folder it runs in: the source's own.
    source_dir = os.path.relpath(payload, os.path.dirname(os.path.abspath(out)))
    lines = []
    emit(tree, "        ", lines)
    refs = ['      <ComponentRef Id="c%d"/>' % i for i, key in enumerate(ids) if key is not None]
    with open(out, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n')
        f.write('<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">\n')
        f.write('  <Product Id="%s" Name="Bench" Language="1033" Version="1.0.0" Manufacturer="Bench"'
                ' UpgradeCode="%s">\n' % (str(uuid.uuid5(uuid.NAMESPACE_URL, "bench:product")).upper(),
                                           str(uuid.uuid5(uuid.NAMESPACE_URL, "bench:upgrade")).upper()))
        f.write('    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>\n')
        f.write('    <Media Id="1" Cabinet="bench.cab" EmbedCab="yes"/>\n')
        f.write('    <Directory Id="TARGETDIR" Name="SourceDir">\n      <Directory Id="INSTALLDIR" Name="Bench">\n')
        f.write("\n".join(lines) + "\n")
        f.write("      </Directory>\n    </Directory>\n")
        f.write('    <Feature Id="Main" Level="1">\n' + "\n".join(refs) + "\n    </Feature>\n")
        f.write("  </Product>\n</Wix>\n")


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "qvbuild":
        qvbuild(*args[1:])
    elif len(args) == 5 and args[0] == "nsis":
        nsis(*args[1:])
    elif len(args) == 3 and args[0] == "wix":
        wix(*args[1:])
    else:
        sys.exit(__doc__.strip())


if __name__ == "__main__":
    main()
